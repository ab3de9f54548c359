// My Tickets: the user's feedback, bug reports and help requests and where they stand.

import { useQuery } from "@tanstack/react-query";
import { Image, Inbox, Loader2, Plus, RefreshCw } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { failureText } from "../common/server/result";
import { dataOf } from "../common/server/serverState";
import { HISTORY_BACK, ScreenHeader } from "../common/ui/ScreenHeader";
import { feedbackService, type SupportTicket, supportKeys } from "./supportApi";
import { categoryOf, statusOf, ticketAge } from "./tickets";
import "./support.css";
import { IconButton } from "../common/ui/IconButton";

function TicketCard({ ticket, index }: { ticket: SupportTicket; index: number }) {
  const category = categoryOf(ticket.category);
  const status = statusOf(ticket.status);
  const shots = ticket.screenshot_paths?.length ?? 0;
  return (
    <li className="ticket-card" style={{ animationDelay: `${index * 30}ms` }} data-ticket={ticket.id}>
      <div className="ticket-chips">
        <span className="ticket-chip">
          <category.icon size={12} aria-hidden /> {category.ticketLabel}
        </span>
        <span className={`ticket-chip status-${status.id}`}>
          <status.icon size={12} aria-hidden /> {status.label}
        </span>
      </div>
      <div className="ticket-subject">{ticket.subject}</div>
      <div className="ticket-message">{ticket.message}</div>
      <div className="ticket-foot">
        <span>{ticketAge(ticket.created_at)}</span>
        {shots > 0 && (
          <span className="ticket-shots" aria-label={`${shots} screenshots`}>
            <Image size={12} aria-hidden /> {shots}
          </span>
        )}
      </div>
    </li>
  );
}

export function TicketsScreen() {
  const read = useQuery({ queryKey: supportKeys.tickets(), queryFn: () => dataOf(feedbackService.listTickets()) });
  const tickets = read.data ?? [];
  // The button turns only for the read it asked for, not for one on the window's return.
  const [refreshing, setRefreshing] = useState(false);
  const error = read.isError && !read.isFetching ? failureText(read.error, "Failed to load tickets") : null;
  const refresh = () => {
    setRefreshing(true);
    void read.refetch().finally(() => setRefreshing(false));
  };

  return (
    <section className="screen-page support-screen" data-screen="tickets">
      <ScreenHeader
        back={HISTORY_BACK}
        backLabel="Back"
        title="My Tickets"
        lead="Track the status of your feedback, bug reports, and help requests."
        actions={
          <>
            <IconButton className="icon-button" label="Refresh" disabled={refreshing} onClick={refresh}>
              <RefreshCw size={16} className={refreshing ? "spin" : undefined} />
            </IconButton>
            <Link to="/feedback" className="screen-header-link">
              <Plus size={16} aria-hidden /> New
            </Link>
          </>
        }
      />
      {error && (
        <div className="support-error" role="alert">
          {error}
        </div>
      )}
      {read.isPending ? (
        <div className="support-loading">
          <Loader2 className="spin" size={24} aria-label="Loading" />
        </div>
      ) : tickets.length === 0 ? (
        <div className="support-empty">
          <Inbox size={32} aria-hidden />
          <h2>No tickets yet</h2>
          <p>You haven't submitted any feedback or reports. Tell us what's on your mind.</p>
          <Link to="/feedback" className="button primary">
            <Plus size={16} aria-hidden /> Submit Feedback
          </Link>
        </div>
      ) : (
        <ul className="ticket-list">
          {tickets.map((ticket, index) => (
            <TicketCard key={ticket.id} ticket={ticket} index={index} />
          ))}
        </ul>
      )}
    </section>
  );
}
