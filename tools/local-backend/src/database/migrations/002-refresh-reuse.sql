-- When a refresh token was spent: presented again shortly after (a retry of
-- a lost answer, two windows refreshing at once), it answers the session it
-- already rotated to instead of ending it. Tokens spent before this column
-- existed have none, and a reuse of them ends the session as it always did.
alter table auth.refresh_tokens add column revoked_at timestamptz;
