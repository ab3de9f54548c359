// The one module of support that talks to the backend: feedback with
// screenshots through "submit-feedback", the user's support tickets, and the
// keys those reads are kept under.
import { functionFailure } from "../common/server/functionFailure";
import { failedWith, type Result, succeeded } from "../common/server/result";
import { getBackendClient, signedInUserId } from "../shell/backendClient";
import { screenshotPath } from "./screenshots";
import type { FeedbackCategory } from "./tickets";

const SCREENSHOT_BUCKET = "feedback-screenshots";

export const supportKeys = {
  all: ["support"] as const,
  tickets: () => [...supportKeys.all, "tickets"] as const,
};

export interface FeedbackInput {
  category: FeedbackCategory;
  subject: string;
  message: string;
  screenshotFiles: readonly File[];
}

export interface SupportTicket {
  id: string;
  category: string;
  subject: string;
  message: string;
  status: string;
  created_at: string;
  screenshot_paths: string[] | null;
}

/** The stored path of each screenshot that uploaded; one that failed is left out. */
async function uploadScreenshots(userId: string, files: readonly File[]): Promise<string[]> {
  const now = Date.now();
  const storage = getBackendClient().storage.from(SCREENSHOT_BUCKET);
  const paths = await Promise.all(
    files.map(async (file, position) => {
      const path = screenshotPath(userId, now, position, file.type);
      try {
        const { error } = await storage.upload(path, file, { contentType: file.type || "image/jpeg", upsert: false });
        if (!error) return path;
        console.error("[feedback] Screenshot upload failed:", error);
      } catch (error) {
        console.error("[feedback] Screenshot upload error:", error);
      }
      return null;
    }),
  );
  return paths.filter((path): path is string => path !== null);
}

export const feedbackService = {
  /** Returns the ticket's id, when the backend gives one. */
  async submit({ category, subject, message, screenshotFiles }: FeedbackInput): Promise<Result<string | null>> {
    try {
      const userId = await signedInUserId();
      if (!userId) return failedWith(new Error("Not authenticated"));
      const screenshotPaths = await uploadScreenshots(userId, screenshotFiles);
      const { data, error } = await getBackendClient().functions.invoke("submit-feedback", {
        body: { category, subject, message, screenshotPaths },
      });
      if (error) return failedWith(await functionFailure(error));
      const ticketId = (data as { ticketId?: unknown } | null)?.ticketId;
      return succeeded(typeof ticketId === "string" ? ticketId : null);
    } catch (error) {
      return failedWith(error);
    }
  },

  /** The user's tickets, newest first (the row rules keep them to the user's own). */
  async listTickets(): Promise<Result<SupportTicket[]>> {
    try {
      const { data, error } = await getBackendClient()
        .from("support_tickets")
        .select("*")
        .order("created_at", { ascending: false });
      if (error) return failedWith(new Error(error.message));
      return succeeded((data ?? []) as SupportTicket[]);
    } catch (error) {
      return failedWith(error);
    }
  },
};
