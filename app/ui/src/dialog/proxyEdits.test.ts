import { describe, expect, it } from "vitest";
import type { AccountView } from "@/lib/types";
import { portDigits, proxyEditsOf, proxyInputOf, type ProxyEdits } from "./proxyEdits";

const base: ProxyEdits = {
  kind: "http",
  host: " 10.0.0.2 ",
  port: "3128",
  username: "",
  password: "",
  removePassword: false,
};

describe("proxyInputOf", () => {
  it.each<[string, Partial<ProxyEdits>, unknown]>([
    ["none removes the proxy", { kind: "none" }, null],
    ["an empty password keeps the stored one", {}, { kind: "http", host: "10.0.0.2", port: 3128 }],
    [
      "a typed password is sent untrimmed",
      { kind: "socks5", username: " u ", password: " p w " },
      { kind: "socks5", host: "10.0.0.2", port: 3128, username: "u", password: " p w " },
    ],
    [
      "remove sends the empty password",
      { removePassword: true },
      { kind: "http", host: "10.0.0.2", port: 3128, password: "" },
    ],
    ["a blank user name is left out", { username: " \t " }, { kind: "http", host: "10.0.0.2", port: 3128 }],
  ])("%s", (_, change, input) => {
    expect(proxyInputOf({ ...base, ...change })).toEqual(input);
  });
});

it("the form starts from the stored proxy without its password; the port keeps digits only", () => {
  const account = {
    proxy: { kind: "socks5", host: "h", port: 1080, username: null, hasPassword: true },
  } as AccountView;
  expect(proxyEditsOf(account)).toEqual({
    kind: "socks5",
    host: "h",
    port: "1080",
    username: "",
    password: "",
    removePassword: false,
  });
  expect(proxyEditsOf({ proxy: null } as AccountView).kind).toBe("none");
  expect(portDigits("80a80")).toBe("8080");
  expect(portDigits("８０ -1")).toBe("1");
});
