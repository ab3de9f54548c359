// The "Account" section: the e-mail address, the display name and the
// username, each name with its dialog.
import { AtSign, Mail, User } from "lucide-react";
import { useState } from "react";
import { DisplayNameDialog, UsernameDialog } from "./AccountDialogs";
import { NotSet } from "./NotSet";
import { Row, Section } from "./SettingsRows";

export interface AccountSectionProps {
  email: string;
  displayName: string;
  username: string;
  onDisplayName: (name: string) => Promise<void>;
  /** Returns the message to show, or null when it was saved. */
  onUsername: (username: string) => Promise<string | null>;
}

export function AccountSection({ email, displayName, username, onDisplayName, onUsername }: AccountSectionProps) {
  const [dialog, setDialog] = useState<"displayName" | "username" | null>(null);
  const close = () => setDialog(null);
  return (
    <>
      <Section title="Account">
        <Row icon={Mail} title="Email" line={email} />
        <Row
          icon={User}
          title="Display Name"
          line={displayName || <NotSet />}
          onClick={() => setDialog("displayName")}
        />
        <Row
          icon={AtSign}
          title="Username"
          line={username ? `@${username}` : <NotSet />}
          onClick={() => setDialog("username")}
        />
      </Section>
      {dialog === "displayName" && <DisplayNameDialog current={displayName} onClose={close} onSave={onDisplayName} />}
      {dialog === "username" && <UsernameDialog current={username} onClose={close} onSave={onUsername} />}
    </>
  );
}
