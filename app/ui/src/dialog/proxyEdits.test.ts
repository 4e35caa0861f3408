import { describe, expect, it } from "vitest";
import type { AccountView } from "@/lib/types";
import {
  portDigits,
  proxyChanged,
  proxyEditsOf,
  proxyInputOf,
  proxySaved,
  proxyStored,
  type ProxyEdits,
} from "./proxyEdits";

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

describe("proxySaved", () => {
  it.each<[string, Partial<ProxyEdits>, Partial<ProxyEdits>, Partial<ProxyEdits>]>([
    ["the password sent leaves the field", { password: "p" }, { password: "p" }, { password: "" }],
    ["a password typed since stays", { password: "p" }, { password: "q" }, { password: "q" }],
    ["a removal sent is done", { removePassword: true }, { removePassword: true }, { removePassword: false }],
    ["a removal asked for since stays", { password: "p" }, { removePassword: true }, { removePassword: true }],
    ["a host typed since stays", {}, { host: "h2" }, { host: "h2" }],
  ])("%s", (_, sent, now, shown) => {
    const result = proxySaved({ ...base, ...now }, { ...base, ...sent });
    expect(result.edits).toEqual({ ...base, ...now, ...shown });
    // What was sent is saved, without a password to show.
    expect(result.saved).toEqual({ ...base, ...sent, password: "", removePassword: false });
  });

  it.each<[string, Partial<ProxyEdits>, Partial<ProxyEdits>, boolean]>([
    ["blanks around the host", { host: "10.0.0.2\t" }, {}, false],
    ["no proxy instead of one", { kind: "none" }, {}, true],
    ["fields hidden under no proxy", { kind: "none", host: "x" }, { kind: "none" }, false],
    ["a typed password", { password: "p" }, {}, true],
    ["a removal", { removePassword: true }, {}, true],
    ["the port", { port: "3129" }, {}, true],
  ])("a change is what would be saved differently: %s", (_, change, saved, changed) => {
    expect(proxyChanged({ ...base, ...change }, { ...base, ...saved })).toBe(changed);
  });
});

describe("proxyStored", () => {
  const stored = { ...base, port: "8080" };
  it.each<[string, Partial<ProxyEdits>, ProxyEdits | null, Partial<ProxyEdits>]>([
    ["fields as they were show the stored proxy", {}, null, { port: "8080" }],
    ["an edited field stays; the others show the stored proxy", { host: "h" }, null, { host: "h", port: "8080" }],
    ["a typed password is no edit of the other fields", { password: "p" }, null, { port: "8080", password: "p" }],
    ["nor is a removal", { removePassword: true }, null, { port: "8080", removePassword: true }],
    ["a save on its way keeps what it sent on show", { port: "9" }, { ...base, port: "9" }, { port: "9" }],
  ])("%s", (_, edited, sent, shown) => {
    const form = proxyStored({ edits: { ...base, ...edited }, saved: base, sent, stored: base }, stored);
    expect(form).toEqual({ edits: { ...base, ...shown }, saved: stored, sent, stored });
  });
});
