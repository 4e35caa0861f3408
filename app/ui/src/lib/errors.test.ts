import { describe, expect, it } from "vitest";
import { errorText, normalizeError } from "./errors";

describe("normalizeError", () => {
  it("passes a host error through as the very same object", () => {
    const hostError = { code: "invalid_url", detail: "no host" };
    expect(normalizeError(hostError)).toBe(hostError);
    const bare = { code: "internal" };
    expect(normalizeError(bare)).toBe(bare);
  });

  it.each([
    ["a plain text", "boom", "boom"],
    ["an object with an unknown code", { code: "nope" }, "[object Object]"],
    ["an object without a code", { message: "x" }, "[object Object]"],
    ["an exception", new TypeError("bad"), "TypeError: bad"],
    ["null", null, "null"],
    ["undefined", undefined, "undefined"],
    ["a number", 42, "42"],
    ["a code of the wrong case", { code: "Internal" }, "[object Object]"],
  ])("turns %s into internal with its text", (_what, value, detail) => {
    expect(normalizeError(value)).toEqual({ code: "internal", detail });
  });

  it("survives values whose text form or code throws", () => {
    const hostile = Object.create(null, {
      code: {
        get() {
          throw new Error("no");
        },
      },
    });
    expect(normalizeError(hostile).code).toBe("internal");
    const noText = {
      toString() {
        throw new Error("no");
      },
    };
    expect(normalizeError(noText)).toEqual({ code: "internal", detail: "[object Object]" });
  });
});

describe("errorText", () => {
  it("reads the text by code", () => {
    expect(errorText({ code: "invalid_name" })).toBe("Tên phải có từ 1 đến 60 ký tự.");
    expect(errorText(normalizeError("whatever"))).toBe("Có lỗi không mong muốn.");
  });
});
