// Help & Feedback: a message with up to three screenshots becomes a support ticket.

import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Camera, Loader2, Receipt, Send, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Link } from "react-router";
import { failureText } from "../common/server/result";
import { HISTORY_BACK, ScreenHeader } from "../common/ui/ScreenHeader";
import { useLatest } from "../common/ui/useLatest";
import { useTimedMark } from "../common/ui/useTimedMark";
import { SCREENSHOT_ACCEPT, SCREENSHOT_LIMIT, screenshotsToAdd } from "./screenshots";
import { type FeedbackInput, feedbackService, supportKeys } from "./supportApi";
import { CATEGORIES, categoryOf, type FeedbackCategory } from "./tickets";
import "./support.css";
import { IconButton } from "../common/ui/IconButton";

const SUBJECT_LIMIT = 120;
const MESSAGE_LIMIT = 2000;
const SENT_FOR_MS = 4000;

interface Screenshot {
  file: File;
  preview: string;
}

export function HelpFeedbackScreen() {
  const [category, setCategory] = useState<FeedbackCategory>("feedback");
  const [subject, setSubject] = useState("");
  const [message, setMessage] = useState("");
  const [screenshots, setScreenshots] = useState<Screenshot[]>([]);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, showSent, hideSent] = useTimedMark(SENT_FOR_MS);
  const chooser = useRef<HTMLInputElement>(null);
  const shown = useLatest(screenshots);

  // Previews are released when they leave, and all of them with the screen.
  useEffect(() => () => shown.current.forEach((s) => URL.revokeObjectURL(s.preview)), [shown]);

  const addFiles = (list: FileList | null) => {
    const added = screenshotsToAdd(screenshots.length, Array.from(list ?? []));
    if (chooser.current) chooser.current.value = "";
    if (added.length === 0) return;
    setScreenshots((current) => [...current, ...added.map((file) => ({ file, preview: URL.createObjectURL(file) }))]);
  };

  const remove = (index: number) => {
    URL.revokeObjectURL(screenshots[index].preview);
    setScreenshots((current) => current.filter((_, i) => i !== index));
  };

  const client = useQueryClient();
  const submission = useMutation({
    mutationFn: (input: FeedbackInput) => feedbackService.submit(input),
    onSuccess: ({ error }) => !error && client.invalidateQueries({ queryKey: supportKeys.tickets() }),
  });

  const canSubmit = subject.trim() !== "" && message.trim() !== "" && !sending;

  const submit = async () => {
    if (!canSubmit) return;
    setError(null);
    hideSent();
    setSending(true);
    const result = await submission.mutateAsync({
      category,
      subject: subject.trim(),
      message: message.trim(),
      screenshotFiles: screenshots.map((s) => s.file),
    });
    setSending(false);
    if (result.error) {
      setError(failureText(result.error, "Failed to submit. Please try again."));
      return;
    }
    screenshots.forEach((s) => URL.revokeObjectURL(s.preview));
    setScreenshots([]);
    setSubject("");
    setMessage("");
    showSent(true);
  };

  const chosen = categoryOf(category);
  return (
    <section className="screen-page support-screen" data-screen="feedback">
      <ScreenHeader
        back={HISTORY_BACK}
        backLabel="Back"
        title="Help & Feedback"
        lead="We'd love to hear from you. Our team replies to most messages within 24 hours."
        actions={
          <Link to="/tickets" className="screen-header-link">
            <Receipt size={16} aria-hidden /> My Tickets
          </Link>
        }
      />

      <div className="support-label">Category</div>
      <div className="support-categories" role="radiogroup" aria-label="Category">
        {CATEGORIES.map(({ id, formLabel, icon: Icon }) => (
          <button
            key={id}
            type="button"
            role="radio"
            aria-checked={id === category}
            className={id === category ? "on" : undefined}
            onClick={() => setCategory(id)}
          >
            <Icon size={18} aria-hidden />
            {formLabel}
          </button>
        ))}
      </div>
      <p className="support-hint">{chosen.description}</p>

      <label className="support-field">
        <span className="support-label">Subject</span>
        <input
          value={subject}
          maxLength={SUBJECT_LIMIT}
          placeholder={chosen.placeholder}
          onChange={(e) => setSubject(e.target.value)}
        />
      </label>

      <label className="support-field">
        <span className="support-label">Message</span>
        <textarea
          rows={6}
          value={message}
          maxLength={MESSAGE_LIMIT}
          placeholder="Tell us more about your experience..."
          onChange={(e) => setMessage(e.target.value)}
        />
        <span className="support-counter">
          {message.length}/{MESSAGE_LIMIT}
        </span>
      </label>

      <div className="support-label">
        Screenshots <span className="support-optional">(optional, up to {SCREENSHOT_LIMIT})</span>
      </div>
      <div className="support-shots">
        {screenshots.map((shot, index) => (
          <div key={shot.preview} className="support-shot">
            <img src={shot.preview} alt={shot.file.name} />
            <IconButton label={`Remove ${shot.file.name}`} onClick={() => remove(index)}>
              <X size={12} />
            </IconButton>
          </div>
        ))}
        {screenshots.length < SCREENSHOT_LIMIT && (
          <button type="button" className="support-add" onClick={() => chooser.current?.click()}>
            <Camera size={18} aria-hidden />
            Add
          </button>
        )}
        <input
          ref={chooser}
          type="file"
          accept={SCREENSHOT_ACCEPT}
          multiple
          hidden
          data-testid="screenshot-chooser"
          onChange={(e) => addFiles(e.target.files)}
        />
      </div>

      {error && (
        <div className="support-error" role="alert">
          {error}
        </div>
      )}
      {sent && (
        <div className="support-success" role="status">
          Thank you! Your message has been sent.
        </div>
      )}

      <button
        type="button"
        className="button primary support-submit"
        disabled={!canSubmit}
        onClick={() => void submit()}
      >
        {sending ? <Loader2 size={16} className="spin" aria-hidden /> : <Send size={16} aria-hidden />}
        Submit
      </button>
    </section>
  );
}
