import { describe, expect, it } from "vitest";
import { imageExtension } from "./markers";

describe("marker images", () => {
  it.each([
    ["image/png", "png"],
    ["image/webp", "webp"],
    ["image/heic", "heic"],
    ["image/jpeg", "jpg"],
  ])("extension of %s → %s", (mime, ext) => expect(imageExtension(mime)).toBe(ext));
});
