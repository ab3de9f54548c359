// A device recording's raw Opus packets (80 bytes, 20 ms of mono audio each,
// no container) wrapped into an Ogg Opus stream the web view can play.
const PACKET_BYTES = 80;
const SAMPLES_PER_PACKET = 960; // 20 ms at the 48 kHz granule rate of Ogg Opus
const PACKETS_PER_PAGE = 255;
const SERIAL = 0x4e454d42;
const VENDOR = "nemba-desktop";

let crcTable: Uint32Array | null = null;

function oggCrcTable(): Uint32Array {
  if (crcTable) return crcTable;
  crcTable = new Uint32Array(256);
  for (let i = 0; i < 256; i++) {
    let r = i << 24;
    for (let bit = 0; bit < 8; bit++) r = r & 0x80000000 ? (r << 1) ^ 0x04c11db7 : r << 1;
    crcTable[i] = r >>> 0;
  }
  return crcTable;
}

/** @internal */
export function oggCrc(bytes: Uint8Array): number {
  const table = oggCrcTable();
  let crc = 0;
  for (const byte of bytes) crc = ((crc << 8) ^ table[((crc >>> 24) ^ byte) & 0xff]) >>> 0;
  return crc;
}

const HEADER_FIRST = 2;
const HEADER_LAST = 4;

/** @internal */
export function oggPage(
  packets: readonly Uint8Array[],
  headerType: number,
  granule: bigint,
  sequence: number,
): Uint8Array {
  if (packets.length === 0 || packets.length > 255) throw new Error(`Invalid OGG segment count: ${packets.length}`);
  for (const p of packets)
    if (p.length > 254) throw new Error(`Packet too large for single-segment OGG page: ${p.length}`);
  const bodyLength = packets.reduce((sum, p) => sum + p.length, 0);
  const page = new Uint8Array(27 + packets.length + bodyLength);
  const view = new DataView(page.buffer);
  page.set([0x4f, 0x67, 0x67, 0x53], 0); // "OggS"
  page[4] = 0;
  page[5] = headerType;
  view.setBigUint64(6, granule, true);
  view.setUint32(14, SERIAL, true);
  view.setUint32(18, sequence, true);
  page[26] = packets.length;
  packets.forEach((p, i) => (page[27 + i] = p.length));
  let at = 27 + packets.length;
  for (const p of packets) {
    page.set(p, at);
    at += p.length;
  }
  view.setUint32(22, oggCrc(page), true);
  return page;
}

function identificationHeader(): Uint8Array {
  const header = new Uint8Array(19);
  const view = new DataView(header.buffer);
  header.set(new TextEncoder().encode("OpusHead"), 0);
  header[8] = 1; // version
  header[9] = 1; // one channel
  view.setUint16(10, 0, true); // pre-skip
  view.setUint32(12, 16000, true); // input sample rate
  view.setInt16(16, 0, true); // output gain
  header[18] = 0; // channel mapping family
  return header;
}

function commentHeader(): Uint8Array {
  const vendor = new TextEncoder().encode(VENDOR);
  const header = new Uint8Array(8 + 4 + vendor.length + 4);
  const view = new DataView(header.buffer);
  header.set(new TextEncoder().encode("OpusTags"), 0);
  view.setUint32(8, vendor.length, true);
  header.set(vendor, 12);
  view.setUint32(12 + vendor.length, 0, true); // no user comments
  return header;
}

/** @internal */
export function asrToOgg(input: ArrayBuffer | Uint8Array): Uint8Array {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  if (bytes.length === 0) throw new Error("ASR audio is empty.");
  if (bytes.length % PACKET_BYTES !== 0)
    throw new Error(`ASR byte length ${bytes.length} is not a multiple of ${PACKET_BYTES}.`);
  const count = bytes.length / PACKET_BYTES;
  const pages = [oggPage([identificationHeader()], HEADER_FIRST, 0n, 0), oggPage([commentHeader()], 0, 0n, 1)];
  for (let first = 0, sequence = 2; first < count; first += PACKETS_PER_PAGE, sequence++) {
    const last = Math.min(first + PACKETS_PER_PAGE, count);
    const packets = [];
    for (let i = first; i < last; i++) packets.push(bytes.subarray(i * PACKET_BYTES, (i + 1) * PACKET_BYTES));
    pages.push(oggPage(packets, last === count ? HEADER_LAST : 0, BigInt(last * SAMPLES_PER_PACKET), sequence));
  }
  const out = new Uint8Array(pages.reduce((sum, p) => sum + p.length, 0));
  let at = 0;
  for (const p of pages) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

export function asrToOggBlob(input: ArrayBuffer | Uint8Array): Blob {
  return new Blob([asrToOgg(input) as BlobPart], { type: "audio/ogg; codecs=opus" });
}
