// The backend client's realtime part, whose code is fetched when a screen
// first joins a channel instead of with the client. The client library makes
// its realtime client when the backend client is made and hands it the
// session's token at every sign-in, refresh and sign-out; until the code is
// there those hand-overs are kept, and the real realtime client is made with
// the same address and options and given them in the same order. The build
// puts this module in the library's place (vite.config.ts).
import type {
  RealtimeClient as Realtime,
  RealtimeChannel,
  RealtimeChannelOptions,
  RealtimeClientOptions,
  RealtimeRemoveChannelResponse,
} from "@supabase/realtime-js";

/** Fetches the realtime code (once; later calls share the fetch). */
export const fetchRealtimeCode = () => import("@supabase/realtime-js");

export class RealtimeClient {
  private real: Realtime | null = null;
  private loading: Promise<Realtime> | null = null;
  private readonly tokensHandedOver: (string | null | undefined)[] = [];

  constructor(
    private readonly endPoint: string,
    private readonly options: RealtimeClientOptions,
  ) {}

  /** The real realtime client, made once its code has arrived. */
  load(): Promise<Realtime> {
    this.loading ??= fetchRealtimeCode().then(
      ({ RealtimeClient: Real }) => {
        const real = new Real(this.endPoint, this.options);
        for (const token of this.tokensHandedOver.splice(0)) void real.setAuth(token);
        this.real = real;
        return real;
      },
      (error: unknown) => {
        this.loading = null;
        throw error;
      },
    );
    return this.loading;
  }

  get loaded(): boolean {
    return this.real !== null;
  }

  setAuth(token?: string | null): Promise<void> {
    if (this.real) return this.real.setAuth(token);
    this.tokensHandedOver.push(token);
    return Promise.resolve();
  }

  channel(topic: string, params?: RealtimeChannelOptions): RealtimeChannel {
    if (!this.real) throw new Error("[backend] a realtime channel is made before realtime was loaded");
    return this.real.channel(topic, params);
  }

  /** Before the code is there no channel exists. */
  getChannels(): RealtimeChannel[] {
    return this.real?.getChannels() ?? [];
  }

  removeChannel(channel: RealtimeChannel): Promise<RealtimeRemoveChannelResponse> {
    if (!this.real) return Promise.resolve("ok");
    return this.real.removeChannel(channel);
  }

  removeAllChannels(): Promise<RealtimeRemoveChannelResponse[]> {
    return this.real ? this.real.removeAllChannels() : Promise.resolve([]);
  }
}
