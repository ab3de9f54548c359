// Renders markdown from the backend or from other people as React elements
// (never as markup): see markdownBlocks.ts for the subset it reads.
import { Fragment, type MouseEvent, type ReactNode, useMemo } from "react";
import { isDesktopShell, opener } from "../../shell/native";
import { type InlineSpan, type MarkdownBlock, parseMarkdown } from "./markdownBlocks";
import "./markdown.css";

export interface MarkdownViewProps {
  content?: string | null;
  className?: string;
}

// Inside the desktop shell a link opens in the system browser through the
// opener; in a plain browser it is an ordinary link to a new tab.
function openInSystemBrowser(event: MouseEvent<HTMLAnchorElement>, href: string) {
  if (!isDesktopShell()) return;
  event.preventDefault();
  opener.openUrl(href).catch((error: unknown) => console.error("[markdown] could not open the link:", error));
}

function Span({ span }: { span: InlineSpan }) {
  switch (span.kind) {
    case "text":
      return <>{span.text}</>;
    case "bold":
      return <strong>{span.text}</strong>;
    case "italic":
      return <em>{span.text}</em>;
    case "code":
      return <code className="md-code">{span.text}</code>;
    case "link": {
      const { href } = span;
      if (!href) return <span className="md-link-text">{span.text}</span>;
      return (
        <a
          className="md-link"
          href={href}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(e) => openInSystemBrowser(e, href)}
        >
          {span.text}
        </a>
      );
    }
  }
}

function Inline({ spans }: { spans: InlineSpan[] }) {
  return spans.map((span, i) => <Span key={i} span={span} />);
}

function Block({ block }: { block: MarkdownBlock }): ReactNode {
  switch (block.kind) {
    case "code":
      return (
        <pre className="md-pre">
          <code>{block.text}</code>
        </pre>
      );
    case "gap":
      return <div className="md-gap" />;
    case "heading": {
      const Heading = (["h1", "h2", "h3"] as const)[block.level - 1];
      return (
        <Heading className={`md-h${block.level}`}>
          <Inline spans={block.spans} />
        </Heading>
      );
    }
    case "rule":
      return <hr className="md-rule" />;
    case "quote":
      return (
        <blockquote className="md-quote">
          <Inline spans={block.spans} />
        </blockquote>
      );
    case "check":
      return (
        <div className={`md-item md-check${block.checked ? " checked" : ""}`}>
          <input type="checkbox" checked={block.checked} readOnly disabled aria-readonly="true" />
          <span className="md-item-text">
            <Inline spans={block.spans} />
          </span>
        </div>
      );
    case "bullet":
      return (
        <div className="md-item">
          <span className="md-marker" aria-hidden="true">
            •
          </span>
          <span className="md-item-text">
            <Inline spans={block.spans} />
          </span>
        </div>
      );
    case "numbered":
      return (
        <div className="md-item">
          <span className="md-marker">{block.number}.</span>
          <span className="md-item-text">
            <Inline spans={block.spans} />
          </span>
        </div>
      );
    case "paragraph":
      return (
        <p className="md-p">
          <Inline spans={block.spans} />
        </p>
      );
  }
}

export function MarkdownView({ content, className = "" }: MarkdownViewProps) {
  const blocks = useMemo(() => parseMarkdown(content), [content]);
  if (blocks.length === 0) return null;
  return (
    <div className={`markdown ${className}`.trim()}>
      {blocks.map((block, i) => (
        <Fragment key={i}>
          <Block block={block} />
        </Fragment>
      ))}
    </div>
  );
}
