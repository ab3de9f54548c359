// Help, feedback and support tickets.
export { HelpFeedbackScreen } from "./HelpFeedbackScreen";
export { TicketsScreen } from "./TicketsScreen";
export { feedbackService, type SupportTicket } from "./feedbackService";
