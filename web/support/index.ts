// Help, feedback and support tickets.

export { feedbackService, type SupportTicket } from "./feedbackService";
export { HelpFeedbackScreen } from "./HelpFeedbackScreen";
export { TicketsScreen } from "./TicketsScreen";
