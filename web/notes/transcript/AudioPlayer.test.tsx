import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import { AudioPlayer, nextSpeed, playFrom } from "./AudioPlayer";

// jsdom has no media stack: the element's length, position and play state are stood in for here.
function fakeMedia(audio: HTMLAudioElement) {
  const state = { duration: Number.NaN, time: 0, paused: true, readyState: 0, seeks: [] as number[], plays: 0 };
  Object.defineProperty(audio, "duration", { get: () => state.duration });
  Object.defineProperty(audio, "played", { get: () => ({ length: state.plays > 0 && state.time > 0 ? 1 : 0 }) });
  Object.defineProperty(audio, "paused", { get: () => state.paused });
  Object.defineProperty(audio, "readyState", { get: () => state.readyState });
  Object.defineProperty(audio, "currentTime", {
    get: () => state.time,
    set: (t: number) => {
      state.time = t;
      state.seeks.push(t);
    },
  });
  audio.play = () => {
    state.plays += 1;
    state.paused = false;
    audio.dispatchEvent(new Event("play"));
    return Promise.resolve();
  };
  audio.pause = () => {
    state.paused = true;
    audio.dispatchEvent(new Event("pause"));
  };
  const fire = (name: string) =>
    act(() => {
      if (name === "loadedmetadata") state.readyState = HTMLMediaElement.HAVE_METADATA;
      if (name === "canplay") state.readyState = HTMLMediaElement.HAVE_FUTURE_DATA;
      audio.dispatchEvent(new Event(name));
    });
  return { state, fire };
}

function mount(props: Parameters<typeof AudioPlayer>[0]) {
  const view = render(<AudioPlayer {...props} />);
  const audio = view.container.querySelector("audio")!;
  const button = (label: string) =>
    view.container.querySelector<HTMLButtonElement>(`[aria-label="${label}"], [title="${label}"]`)!;
  const time = () => view.container.querySelector("[data-testid=audio-time]")!.textContent;
  return { ...view, audio, button, time, media: fakeMedia(audio) };
}

afterEach(() => document.body.replaceChildren());

describe("AudioPlayer", () => {
  it("shows a box without a source", () => {
    const { container } = render(<AudioPlayer src={null} />);
    expect(container.textContent).toBe("No audio available");
  });

  it("cycles the speeds and starts at 1", () => {
    const speeds = [1];
    for (let i = 0; i < 6; i++) speeds.push(nextSpeed(speeds.at(-1)!));
    expect(speeds).toEqual([1, 1.25, 1.5, 2, 0.5, 0.75, 1]);
  });

  it("skips within the known length, to 0 while it is unknown", () => {
    const { button, media } = mount({ src: "blob:a" });
    media.state.readyState = HTMLMediaElement.HAVE_METADATA;
    act(() => button("Forward 15s").click());
    expect(media.state.time).toBe(0);
    media.state.duration = 40;
    media.fire("durationchange");
    act(() => button("Forward 15s").click());
    act(() => button("Forward 15s").click());
    act(() => button("Forward 15s").click());
    expect(media.state.time).toBe(40);
    act(() => button("Rewind 15s").click());
    expect(media.state.time).toBe(25);
  });

  it("keeps the given length against a shorter or growing one reported while loading, and takes one at least as long", () => {
    const { button, media, time } = mount({ src: "https://x/a.ogg", durationSec: 86 });
    for (const guess of [0.3, 3.4, 43]) {
      media.state.duration = guess;
      media.fire(guess === 0.3 ? "loadedmetadata" : "durationchange");
    }
    expect(time()).toBe("00:00 / 01:26");
    media.state.time = 80;
    act(() => button("Forward 15s").click());
    expect(media.state.time).toBe(86);
    media.state.duration = 86.04;
    media.fire("durationchange");
    act(() => button("Forward 15s").click());
    expect(media.state.time).toBe(86.04);
    expect(media.state.seeks).toEqual([86, 86.04]);
  });

  it("plays from where a press lands between the bar's inner ends, and seeks where a drag is let go", () => {
    const { container, media } = mount({ src: "https://x/hour.ogg", durationSec: 3600 });
    media.state.duration = 3600;
    media.fire("loadedmetadata");
    // 600 px inside a 1 px border, from x = 101.
    const bar = container.querySelector<HTMLDivElement>(".audio-progress")!;
    bar.getBoundingClientRect = () => ({ left: 100, width: 602 }) as DOMRect;
    Object.defineProperties(bar, { clientLeft: { value: 1 }, clientWidth: { value: 600 } });
    const press = (type: string, clientX: number) =>
      act(() => bar.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX, button: 0 })));
    for (const [clientX, seconds] of [
      [551, 2700],
      [101, 0],
      [701, 3600],
      [40, 0],
      [900, 3600],
    ]) {
      press("pointerdown", clientX);
      press("pointerup", clientX);
      expect(media.state.time, `press at x = ${clientX}`).toBe(seconds);
    }
    media.state.seeks.length = 0;
    press("pointerdown", 251);
    press("pointermove", 301);
    press("pointermove", 401);
    press("pointerup", 401);
    expect(media.state.seeks).toEqual([900, 1800]);
  });

  it("ends on the length it shows when the last position lies short of it", () => {
    const { media, time } = mount({ src: "https://x/short.ogg", durationSec: 16 });
    media.state.duration = 15.7;
    media.fire("loadedmetadata");
    media.state.time = 15.7;
    media.fire("timeupdate");
    expect(time()).toBe("00:15 / 00:16");
    media.fire("ended");
    expect(time()).toBe("00:16 / 00:16");
  });

  it("sets a position asked for before the metadata once they are in", () => {
    const { audio, button, media } = mount({ src: "https://x/a.ogg", durationSec: 86 });
    act(() => button("Forward 15s").click());
    act(() => playFrom(audio, 61));
    expect(media.state.seeks).toEqual([]);
    expect(media.state.paused).toBe(true);
    media.state.duration = 86;
    media.fire("loadedmetadata");
    expect(media.state.seeks).toEqual([15, 61]);
    expect(media.state.paused).toBe(false);
    act(() => playFrom(audio, 30));
    expect(media.state.seeks).toEqual([15, 61, 30]);
  });

  it("learns the length of a stream that states none, muted, and reports ready once", () => {
    const onReady = vi.fn();
    const { audio, media, time } = mount({ src: "blob:ogg", onReady });
    media.state.duration = Number.POSITIVE_INFINITY;
    media.fire("loadedmetadata");
    expect(audio.muted).toBe(true);
    expect(media.state.seeks).toEqual([10_000_000_000]);
    media.state.duration = 125;
    media.fire("durationchange");
    expect(media.state.seeks).toEqual([10_000_000_000, 0]);
    expect(audio.muted).toBe(false);
    expect(time()).toBe("00:00 / 02:05");
    media.state.duration = 126;
    media.fire("durationchange");
    expect(onReady).toHaveBeenCalledTimes(1);
  });

  it("does not search for the end when the length is given, and never plays muted", () => {
    const given = mount({ src: "https://x/a.ogg", durationSec: 3723 });
    given.media.state.duration = Number.NaN;
    given.media.fire("loadedmetadata");
    expect(given.media.state.seeks).toEqual([]);
    expect(given.time()).toBe("00:00 / 1:02:03");

    const searching = mount({ src: "blob:b" });
    searching.media.state.duration = Number.POSITIVE_INFINITY;
    searching.media.fire("loadedmetadata");
    expect(searching.audio.muted).toBe(true);
    act(() => searching.button("Play").click());
    expect(searching.audio.muted).toBe(false);
    expect(searching.media.state.seeks.at(-1)).toBe(0);
    expect(searching.button("Pause")).not.toBeNull();
  });

  describe("warm-up: a recording that can play is started silently and paused back once its position moves", () => {
    function warming() {
      const view = mount({ src: "https://x/a.ogg", durationSec: 86 });
      view.media.state.duration = 86;
      view.media.fire("loadedmetadata");
      view.media.fire("canplay");
      return view;
    }
    const moveOn = (view: ReturnType<typeof warming>, to: number) => {
      view.media.state.time = to;
      view.media.fire("timeupdate");
    };

    it("plays muted out of sight, then rests at the start unmuted; the user's Play is a resume out loud", () => {
      const view = warming();
      expect(view.media.state).toMatchObject({ paused: false, plays: 1 });
      expect(view.audio.muted).toBe(true);
      expect(view.button("Play")).not.toBeNull();
      expect(view.button("Unmute")).toBeNull();

      moveOn(view, 0.3);
      expect(view.media.state.paused).toBe(true);
      expect(view.media.state.seeks).toEqual([0]);
      expect(view.audio.muted).toBe(false);
      expect(view.time()).toBe("00:00 / 01:26");

      view.media.fire("canplay"); // once per recording
      expect(view.media.state.plays).toBe(1);
      act(() => view.button("Play").click());
      expect(view.media.state).toMatchObject({ paused: false, plays: 2 });
      expect(view.audio.muted).toBe(false);
      expect(view.button("Pause")).not.toBeNull();
    });

    it.each([
      { name: "Play", act: (v: ReturnType<typeof warming>) => v.button("Play").click(), paused: false, at: 0 },
      {
        name: "Forward 15s",
        act: (v: ReturnType<typeof warming>) => v.button("Forward 15s").click(),
        paused: true,
        at: 15,
      },
      {
        name: "a jump to a time",
        act: (v: ReturnType<typeof warming>) => playFrom(v.audio, 61),
        paused: false,
        at: 61,
      },
    ])("$name during the warm-up takes over, out loud", ({ act: press, paused, at }) => {
      const view = warming();
      act(() => press(view));
      expect(view.media.state.paused).toBe(paused);
      expect(view.media.state.time).toBe(at);
      expect(view.audio.muted).toBe(false);
      expect(view.button(paused ? "Play" : "Pause")).not.toBeNull();
      moveOn(view, at + 0.3); // the warm-up is over: the position moving no longer pauses
      expect(view.media.state.paused).toBe(paused);
    });

    it("the button follows the element when it stops or starts without an event of its own", () => {
      const view = warming();
      moveOn(view, 0.3);
      act(() => view.button("Play").click());
      view.media.state.paused = true; // a new load aborted the play
      moveOn(view, 0);
      expect(view.button("Play")).not.toBeNull();
      view.media.state.paused = false;
      moveOn(view, 1);
      expect(view.button("Pause")).not.toBeNull();
    });

    it("leaves alone a recording the user started first, and keeps a muted one muted", () => {
      const started = mount({ src: "https://x/a.ogg", durationSec: 86 });
      act(() => started.button("Play").click());
      started.media.fire("canplay");
      expect(started.media.state.plays).toBe(1);

      const view = mount({ src: "https://x/b.ogg", durationSec: 86 });
      act(() => view.button("Mute").click());
      view.media.fire("canplay");
      moveOn(view, 0.3);
      expect(view.media.state.paused).toBe(true);
      expect(view.audio.muted).toBe(true);
      expect(view.button("Unmute")).not.toBeNull();
    });
  });
});
