// What the note-page and feed benchmarks share: a three-hour meeting's
// transcript, the frame times of the main area scrolled through, and the
// figures made of them.

export const MEETING_SECONDS = 3 * 3600;
const WORDS = "we should ship the release once the review is done and the numbers look right for the quarter".split(
  " ",
);

/** The utterances of a three-hour meeting in `segments` segments. */
export function meeting(segments) {
  const utterances = [];
  for (let i = 0; i < segments; i++) {
    const length = 8 + ((i * 7) % 23);
    const text = Array.from({ length }, (_, w) => WORDS[(i + w * 3) % WORDS.length]).join(" ");
    utterances.push({
      speaker: `SPEAKER_${i % 4}`,
      start: Math.round((i * MEETING_SECONDS * 10) / segments) / 10,
      text,
    });
  }
  return utterances;
}

/** The meeting's 60 markers, evenly spread. */
export const meetingMarkers = (noteId, userId) =>
  Array.from({ length: 60 }, (_, i) => ({
    note_id: noteId,
    user_id: userId,
    timestamp_sec: Math.round(((i + 0.5) * MEETING_SECONDS) / 60),
    type: "tag",
    label: `Highlight ${i + 1}`,
  }));

// Runs in the page: scrolls the main area `step` px a frame, to the end (or
// for `frames` frames, waiting at the end while it grows), then jumps to the
// middle, the start and the end as when the scroll bar is dragged. Reports
// the time between frames, the long tasks seen (start and duration) and the
// height scrolled.
export async function scrollThrough({ step, frames: limit = 0 }) {
  const area = document.querySelector(".app-main");
  const longTasks = [];
  const observer = new PerformanceObserver((list) =>
    longTasks.push(...list.getEntries().map((e) => ({ start: e.startTime, duration: e.duration }))),
  );
  observer.observe({ type: "longtask", buffered: false });
  const frames = [];
  await new Promise((done) => {
    let last = performance.now();
    const tick = (now) => {
      frames.push(now - last);
      last = now;
      const atEnd = area.scrollTop + area.clientHeight >= area.scrollHeight - 1;
      if (limit ? frames.length > limit : atEnd) return done();
      area.scrollTop += step;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  for (const to of [0.5, 0, 1]) {
    const start = performance.now();
    area.scrollTop = to * (area.scrollHeight - area.clientHeight);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    frames.push((performance.now() - start) / 2);
  }
  observer.disconnect();
  return { frames: frames.slice(1), longTasks, height: area.scrollHeight };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
/** The 95th percentile of frame times. */
export const p95 = (frames) => [...frames].sort((a, b) => a - b)[Math.floor(frames.length * 0.95)];
