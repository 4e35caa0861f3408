import { errorTexts } from "./texts";
import { ERROR_CODES, type AppError, type ErrorCode } from "./types";

const KNOWN = new Set<string>(ERROR_CODES);

export function isErrorCode(value: unknown): value is ErrorCode {
  return typeof value === "string" && KNOWN.has(value);
}

/** The text form of any value; never throws, even for objects whose conversion does. */
export function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/**
 * Any failure as an error of the host's kind: an object that already carries one of the known
 * codes is passed through untouched, everything else becomes `internal` with its text.
 */
export function normalizeError(value: unknown): AppError {
  if (typeof value === "object" && value !== null) {
    let code: unknown;
    try {
      code = (value as { code?: unknown }).code;
    } catch {
      code = undefined;
    }
    if (isErrorCode(code)) return value as AppError;
  }
  return { code: "internal", detail: textOf(value) };
}

/** The user's text for an error. Codes outside the known list read as `internal`. */
export function errorText(error: AppError): string {
  return isErrorCode(error?.code) ? errorTexts[error.code] : errorTexts.internal;
}
