// An answer while it grows: the revealed part and a blinking caret, then the
// whole answer once streaming ends.
import "./streamingMarkdown.css";
import { MarkdownView } from "../../common/markdown/MarkdownView";
import { useTypewriterText } from "./useTypewriterText";

export interface StreamingMarkdownProps {
  content: string;
  isStreaming: boolean;
}

export function StreamingMarkdown({ content, isStreaming }: StreamingMarkdownProps) {
  const shown = useTypewriterText(content, isStreaming);
  if (!isStreaming) return <MarkdownView content={content} />;
  return (
    <div className="streaming-markdown">
      <MarkdownView content={shown} />
      <span className="streaming-caret" aria-hidden="true" />
    </div>
  );
}
