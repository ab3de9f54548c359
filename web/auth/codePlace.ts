// Where a sign-up or reset code goes: the user's mailbox, or, with the local
// backend (which sends no mail), the terminal that runs scripts/run.
import { backendIsLocal } from "../shell/config";

export const CODE_PLACE = backendIsLocal ? "the terminal that runs scripts/run" : "your email";
