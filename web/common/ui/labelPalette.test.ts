import { describe, expect, it } from "vitest";
import { chipTint, circleTint, labelColorName, labelHex, normalizeLabelColor } from "./labelPalette";

describe("label colour normalisation", () => {
  it.each([
    ["red", "red", "#EF4444"],
    ["Blue", "blue", "#3B82F6"],
    ["TEAL", "teal", "#14B8A6"],
    ["gray", "gray", "#6B7280"],
    ["pink", "gray", "#6B7280"],
    ["#3B82F6", "gray", "#6B7280"],
    ["", "gray", "#6B7280"],
    [" red", "gray", "#6B7280"],
    [null, "gray", "#6B7280"],
    [undefined, "gray", "#6B7280"],
  ])("%j shows as %s", (stored, key, hex) => {
    expect(normalizeLabelColor(stored)).toBe(key);
    expect(labelHex(stored)).toBe(hex);
  });

  it("tints circles at 16 % and chips at 12 %, named by the palette", () => {
    expect(circleTint("Purple")).toBe("#8B5CF629");
    expect(chipTint("nope")).toBe("#6B72801f");
    expect(labelColorName("YELLOW")).toBe("Yellow");
  });
});
