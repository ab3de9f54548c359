import { describe, expect, it } from "vitest";
import { asrToOgg, asrToOggBlob, oggCrc, oggPage } from "./asrToOgg";

interface Page {
  headerType: number;
  granule: bigint;
  serial: number;
  sequence: number;
  lacing: number[];
  body: Uint8Array;
  crcOk: boolean;
}

function readPages(bytes: Uint8Array): Page[] {
  const pages: Page[] = [];
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 0;
  while (at < bytes.length) {
    expect(new TextDecoder().decode(bytes.subarray(at, at + 4))).toBe("OggS");
    const count = bytes[at + 26];
    const lacing = [...bytes.subarray(at + 27, at + 27 + count)];
    const length = 27 + count + lacing.reduce((a, b) => a + b, 0);
    const page = bytes.slice(at, at + length);
    const stored = new DataView(page.buffer).getUint32(22, true);
    new DataView(page.buffer).setUint32(22, 0, true);
    pages.push({
      headerType: bytes[at + 5],
      granule: view.getBigUint64(at + 6, true),
      serial: view.getUint32(at + 14, true),
      sequence: view.getUint32(at + 18, true),
      lacing,
      body: bytes.subarray(at + 27 + count, at + length),
      crcOk: oggCrc(page) === stored,
    });
    at += length;
  }
  return pages;
}

const packets = (n: number) => Uint8Array.from({ length: n * 80 }, (_, i) => i % 251);

describe("asrToOgg", () => {
  it("computes the Ogg CRC (CRC-32/POSIX without its final inversion)", () => {
    expect(oggCrc(new TextEncoder().encode("123456789"))).toBe(~0x765e7680 >>> 0);
  });

  it("writes the two headers and one last page for 80 bytes", () => {
    const pages = readPages(asrToOgg(packets(1)));
    expect(pages.map((p) => [p.headerType, p.granule, p.sequence, p.lacing.length])).toEqual([
      [2, 0n, 0, 1],
      [0, 0n, 1, 1],
      [4, 960n, 2, 1],
    ]);
    expect(pages.every((p) => p.serial === 0x4e454d42 && p.crcOk)).toBe(true);
    const head = pages[0].body;
    expect(new TextDecoder().decode(head.subarray(0, 8))).toBe("OpusHead");
    expect([...head.subarray(8)]).toEqual([1, 1, 0, 0, 0x80, 0x3e, 0, 0, 0, 0, 0]);
    const tags = pages[1].body;
    expect(tags.length).toBe(29);
    expect(new TextDecoder().decode(tags.subarray(0, 8))).toBe("OpusTags");
    expect(new TextDecoder().decode(tags.subarray(12, 25))).toBe("nemba-desktop");
    expect(pages[2].body).toEqual(packets(1));
  });

  it.each([
    [2, [[4, 1920n, 2]]],
    [255, [[4, 244800n, 255]]],
    [
      256,
      [
        [0, 244800n, 255],
        [4, 245760n, 1],
      ],
    ],
  ])("%d packets", (n, audioPages) => {
    const pages = readPages(asrToOgg(packets(n)));
    expect(pages.slice(2).map((p) => [p.headerType, p.granule, p.lacing.length])).toEqual(audioPages);
    expect(pages.map((p) => p.sequence)).toEqual(pages.map((_, i) => i));
    expect(pages.every((p) => p.crcOk && p.lacing.every((l) => l === 80 || p.sequence < 2))).toBe(true);
  });

  it.each([
    [0, "ASR audio is empty."],
    [79, "ASR byte length 79 is not a multiple of 80."],
  ])("refuses %d bytes", (n, message) => {
    expect(() => asrToOgg(new Uint8Array(n))).toThrow(message);
  });

  it("refuses pages it cannot write", () => {
    expect(() => oggPage([], 0, 0n, 0)).toThrow("Invalid OGG segment count: 0");
    expect(() =>
      oggPage(
        Array.from({ length: 256 }, () => new Uint8Array(1)),
        0,
        0n,
        0,
      ),
    ).toThrow("Invalid OGG segment count: 256");
    expect(() => oggPage([new Uint8Array(255)], 0, 0n, 0)).toThrow("Packet too large for single-segment OGG page: 255");
  });

  it("wraps the stream in an Ogg Opus blob", () => {
    expect(asrToOggBlob(packets(1)).type).toBe("audio/ogg; codecs=opus");
  });
});
