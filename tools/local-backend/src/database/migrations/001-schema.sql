-- Schema of the local backend. Tables live in "public" and are reached over
-- the REST interface as the caller's role ("anon" or "authenticated"); row
-- rules are Postgres row-level security policies on auth.uid(), written
-- "(select auth.uid())" so that a statement reads the caller once, not per row.

create schema if not exists auth;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  email text not null unique,
  encrypted_password text not null,
  email_confirmed_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_sign_in_at timestamptz
);

create table auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now()
);

-- Refresh tokens are stored as SHA-256 digests; each is used once (rotation).
create table auth.refresh_tokens (
  token_digest text primary key,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  revoked boolean not null default false,
  created_at timestamptz not null default now()
);

create function auth.uid() returns uuid language sql stable as $$
  select nullif(current_setting('request.jwt.claim.sub', true), '')::uuid
$$;

create role anon nologin;
create role authenticated nologin;
grant usage on schema public to anon, authenticated;
grant usage on schema auth to anon, authenticated;
grant execute on function auth.uid() to anon, authenticated;

create type public.audio_storage_mode as enum ('cloud_and_local', 'cloud_only', 'local_only', 'none');

create table public.user_settings (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  updated_at timestamptz not null default now(),
  auto_transcribe boolean not null default true,
  audio_storage_mode public.audio_storage_mode not null default 'cloud_and_local',
  display_name text,
  username text unique,
  chat_model text default 'auto',
  summary_model text default 'auto',
  summary_language text default 'Auto',
  default_task_provider text,
  vocabulary text,
  theme_mode text check (theme_mode in ('light', 'dark', 'system')),
  notify_calendar_events boolean not null default true,
  notify_tasks boolean not null default true,
  notify_meeting_start boolean not null default true,
  auto_stop_on_meeting_end boolean not null default true,
  silence_timeout_min integer not null default 10 check (silence_timeout_min in (0, 5, 10, 15))
);

create table public.support_tickets (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  category text not null default 'feedback',
  subject text not null default '',
  message text not null default '',
  status text not null default 'open',
  screenshot_paths text[] not null default '{}',
  created_at timestamptz not null default now()
);

grant select, insert, update, delete on public.user_settings to authenticated;
grant select on public.user_settings, public.support_tickets to anon;
grant select on public.support_tickets to authenticated;

alter table public.user_settings enable row level security;
create policy user_settings_own on public.user_settings
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.support_tickets enable row level security;
create policy support_tickets_own on public.support_tickets
  using (user_id = (select auth.uid()));

-- The caller's e-mail address, for the rules that let invited people read
-- what is shared with them. It reads past the row rules of auth.users.
create function auth.email() returns text language sql stable security definer set search_path = '' as $$
  select lower(u.email) from auth.users u where u.id = auth.uid()
$$;
grant execute on function auth.email() to anon, authenticated;

-- Recordings become notes: the audio object's record, the note and the
-- markers taken while recording.
create table public.audio_files (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  storage_path text not null,
  source text not null default 'mic',
  duration_sec integer,
  file_size_bytes bigint,
  mime_type text,
  audio_deleted boolean not null default false,
  recorded_at timestamptz,
  created_at timestamptz not null default now()
);

create table public.notes (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text,
  status text not null default 'pending' check (status in ('pending', 'processing', 'ready', 'failed')),
  transcript text,
  transcript_json jsonb,
  speaker_labels jsonb not null default '{}'::jsonb,
  audio_file_id uuid references public.audio_files (id) on delete set null,
  audio_file_ids uuid[] not null default '{}',
  source_note_id uuid references public.notes (id) on delete set null,
  recorded_at timestamptz,
  archived_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.recording_markers (
  id uuid primary key default gen_random_uuid(),
  note_id uuid not null references public.notes (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  timestamp_sec integer not null default 0,
  type text not null check (type in ('tag', 'image')),
  label text,
  image_storage_path text,
  color text,
  created_at timestamptz not null default now()
);

-- The user's coloured tags and the links that put them on notes. Deleting a
-- label or a note removes its links.
create table public.labels (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  color text not null default 'gray',
  position integer not null default 0,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint labels_user_id_name_key unique (user_id, name)
);

create table public.note_labels (
  note_id uuid not null references public.notes (id) on delete cascade,
  label_id uuid not null references public.labels (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (note_id, label_id)
);

-- Summary templates: the user's own and the built-in ones (no owner), and
-- each user's default and starred templates.
create table public.summary_templates (
  id uuid primary key default gen_random_uuid(),
  user_id uuid default auth.uid() references auth.users (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  category text not null default 'general',
  context text,
  sections jsonb not null default '[]'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.user_template_prefs (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  default_template_id uuid references public.summary_templates (id) on delete set null,
  starred_template_ids uuid[] not null default '{}',
  updated_at timestamptz not null default now()
);

-- Summaries the backend wrote from a template (markdown), and the action
-- items it found in a note.
create table public.note_summaries (
  id uuid primary key default gen_random_uuid(),
  note_id uuid not null references public.notes (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  template_id uuid references public.summary_templates (id) on delete set null,
  title text,
  content text not null default '',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.tasks (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  note_id uuid references public.notes (id) on delete cascade,
  description text not null default '',
  context text,
  urgency text not null default 'medium' check (urgency in ('critical', 'high', 'medium', 'low')),
  status text not null default 'pending' check (status in ('pending', 'triggered', 'completed', 'dismissed')),
  time_to_trigger timestamptz,
  completed_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- Calendars: the user's connections (written by the backend; read through
-- the view without provider secrets), their synced events, and the links
-- from notes to events.
create table public.calendar_connections (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  provider text not null check (provider in ('google', 'outlook')),
  provider_email text,
  last_synced_at timestamptz,
  created_at timestamptz not null default now()
);

create view public.calendar_connections_safe as
  select id, user_id, provider, provider_email, last_synced_at, created_at
    from public.calendar_connections
   where user_id = (select auth.uid());

-- Cloud task apps: the user's connections (written by the backend through
-- "task-management-auth"; read through the view without the tokens). One
-- connection per app and user; Linear's carries the team new issues go to.
create table public.task_management_connections (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  provider text not null check (provider in ('google_tasks', 'todoist', 'ticktick', 'linear')),
  provider_email text,
  access_token text,
  refresh_token text,
  target_list_id text,
  target_team_id text,
  target_team_name text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (user_id, provider)
);

create view public.task_management_connections_safe as
  select id, user_id, provider, provider_email, target_list_id, target_team_id, target_team_name, created_at, updated_at
    from public.task_management_connections
   where user_id = (select auth.uid());

create table public.calendar_events (
  id uuid primary key default gen_random_uuid(),
  calendar_connection_id uuid not null references public.calendar_connections (id) on delete cascade,
  title text,
  start_time timestamptz not null,
  end_time timestamptz not null,
  all_day boolean not null default false,
  location text,
  conference_url text,
  attendees jsonb,
  is_cancelled boolean not null default false,
  created_at timestamptz not null default now()
);

create table public.note_calendar_events (
  note_id uuid not null references public.notes (id) on delete cascade,
  calendar_event_id uuid not null references public.calendar_events (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (note_id, calendar_event_id)
);

-- Shares of a note (written by the sharing functions): invited people read
-- the share and the shared note's row.
create table public.note_shares (
  id uuid primary key default gen_random_uuid(),
  note_id uuid not null unique references public.notes (id) on delete cascade,
  owner_id uuid not null references auth.users (id) on delete cascade,
  share_token text not null unique default replace(gen_random_uuid()::text, '-', ''),
  access_mode text not null default 'only_invited' check (access_mode in ('only_invited', 'anyone_with_link')),
  invited_emails text[] not null default '{}',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- The links a share had before it went back to invited people: they open the
-- note no more, but say that it is restricted rather than unknown. Written and
-- read only by the functions, as the next table.
create table auth.retired_share_tokens (
  share_token text primary key,
  share_id uuid not null references public.note_shares (id) on delete cascade
);

-- The signed-in people who opened a link share, with the link they opened:
-- while that link still opens the note, they may ask the assistant about it.
create table auth.link_share_readers (
  share_id uuid not null references public.note_shares (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  share_token text not null,
  primary key (share_id, user_id)
);

-- Voice profiles the backend keeps per recognised speaker, and which raw
-- speaker label of which note the user named after which profile.
create table public.speaker_profiles (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  display_name text not null check (btrim(display_name) <> ''),
  is_active boolean not null default true,
  is_primary boolean not null default false,
  match_count integer,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
-- At most one active profile of a user is the user's own voice.
create unique index speaker_profiles_one_primary on public.speaker_profiles (user_id) where is_primary and is_active;

create table public.note_speakers (
  note_id uuid not null references public.notes (id) on delete cascade,
  raw_label text not null,
  speaker_profile_id uuid not null references public.speaker_profiles (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (note_id, raw_label)
);

-- The language models a user may choose, and the assistant's conversations:
-- a chat about all notes, some notes or one label, and its questions and
-- answers. Only the "chat" function writes messages.
create table public.llm_models (
  id text primary key check (btrim(id) <> '' and id <> 'auto'),
  label text not null,
  provider text not null,
  use_cases text[],
  description text,
  enabled boolean not null default true,
  sort_order integer not null default 0
);

create table public.chats (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text,
  note_id uuid references public.notes (id) on delete set null,
  note_ids uuid[],
  label_id uuid references public.labels (id) on delete set null,
  status text not null default 'idle' check (status in ('idle', 'processing')),
  model_id text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.chat_messages (
  id uuid primary key default gen_random_uuid(),
  chat_id uuid not null references public.chats (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  role text not null check (role in ('user', 'assistant')),
  content text not null default '',
  status text not null default 'complete' check (status in ('complete', 'streaming', 'error')),
  model_id text,
  provider text,
  metadata jsonb not null default '{}'::jsonb,
  usage jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default clock_timestamp()
);
create index chat_messages_chat_id on public.chat_messages (chat_id, created_at);

grant select, insert, update, delete on public.audio_files, public.notes, public.recording_markers to authenticated;
grant select, insert, update, delete on public.labels, public.note_labels, public.summary_templates, public.user_template_prefs, public.note_calendar_events to authenticated;
grant select, update, delete on public.note_summaries to authenticated;
grant select, update on public.tasks, public.speaker_profiles to authenticated;
grant select on public.calendar_connections_safe, public.task_management_connections_safe, public.calendar_events, public.note_shares, public.note_speakers to authenticated;
grant select on public.llm_models to authenticated;
grant select, update, delete on public.chats to authenticated;
grant select, delete on public.chat_messages to authenticated;

-- A row may refer only to rows the caller may use: a reference to another
-- user's row is refused (and so never tells whether that row exists). These
-- look past the row rules of the table they read, so that a policy on notes
-- can ask about notes.
create function auth.owns_note(note_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select note_id is null or exists (select 1 from public.notes n where n.id = note_id and n.user_id = auth.uid())
$$;
create function auth.owns_audio_file(audio_file_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select audio_file_id is null or exists (select 1 from public.audio_files f where f.id = audio_file_id and f.user_id = auth.uid())
$$;
create function auth.owns_audio_files(audio_file_ids uuid[]) returns boolean language sql stable security definer set search_path = '' as $$
  select not exists (
    select 1 from unnest(audio_file_ids) as given(id)
     where not exists (select 1 from public.audio_files f where f.id = given.id and f.user_id = auth.uid()))
$$;
create function auth.owns_label(label_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.labels l where l.id = label_id and l.user_id = auth.uid())
$$;
create function auth.can_use_template(template_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select template_id is null or exists (select 1 from public.summary_templates t where t.id = template_id and (t.user_id is null or t.user_id = auth.uid()))
$$;
create function auth.can_use_templates(template_ids uuid[]) returns boolean language sql stable security definer set search_path = '' as $$
  select not exists (select 1 from unnest(template_ids) as given(id) where not auth.can_use_template(given.id))
$$;
create function auth.owns_calendar_connection(connection_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.calendar_connections c where c.id = connection_id and c.user_id = auth.uid())
$$;
create function auth.can_see_calendar_event(event_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select exists (
    select 1 from public.calendar_events e join public.calendar_connections c on c.id = e.calendar_connection_id
     where e.id = event_id and c.user_id = auth.uid())
$$;
-- Whether the caller's address is among a share's invited addresses.
create function auth.is_invited(invited_emails text[]) returns boolean language sql stable security definer set search_path = '' as $$
  select auth.email() is not null and exists (select 1 from unnest(invited_emails) as e(address) where lower(btrim(e.address)) = auth.email())
$$;
create function auth.shared_with_me(note_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.note_shares s where s.note_id = shared_with_me.note_id and auth.is_invited(s.invited_emails))
$$;
-- A note the caller may read, and so ask the assistant about: their own, or
-- one shared with their address.
create function auth.can_read_note(note_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select note_id is null or auth.owns_note(note_id) or auth.shared_with_me(note_id)
$$;
create function auth.can_read_notes(note_ids uuid[]) returns boolean language sql stable security definer set search_path = '' as $$
  select not exists (select 1 from unnest(note_ids) as given(id) where not auth.can_read_note(given.id))
$$;
grant execute on function auth.owns_note(uuid), auth.owns_audio_file(uuid), auth.owns_audio_files(uuid[]), auth.owns_label(uuid),
  auth.can_use_template(uuid), auth.can_use_templates(uuid[]), auth.owns_calendar_connection(uuid), auth.can_see_calendar_event(uuid),
  auth.is_invited(text[]), auth.shared_with_me(uuid), auth.can_read_note(uuid), auth.can_read_notes(uuid[]) to authenticated;

alter table public.audio_files enable row level security;
create policy audio_files_own on public.audio_files
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.notes enable row level security;
create policy notes_own on public.notes
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.owns_audio_file(audio_file_id) and auth.owns_audio_files(audio_file_ids) and auth.owns_note(source_note_id));
-- A shared note's row is readable by the people it is shared with. (Its
-- owner's rows pass by the first test, without the look-up.)
create policy notes_shared_with_me on public.notes for select
  using (user_id <> (select auth.uid()) and auth.shared_with_me(id));

alter table public.recording_markers enable row level security;
create policy recording_markers_own on public.recording_markers
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.owns_note(note_id));

alter table public.labels enable row level security;
create policy labels_own on public.labels
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.note_labels enable row level security;
create policy note_labels_own on public.note_labels
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.owns_note(note_id) and auth.owns_label(label_id));

alter table public.summary_templates enable row level security;
create policy summary_templates_readable on public.summary_templates for select
  using (user_id is null or user_id = (select auth.uid()));
create policy summary_templates_own on public.summary_templates
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.user_template_prefs enable row level security;
create policy user_template_prefs_own on public.user_template_prefs
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.can_use_template(default_template_id) and auth.can_use_templates(starred_template_ids));

alter table public.note_summaries enable row level security;
create policy note_summaries_own on public.note_summaries
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.owns_note(note_id) and auth.can_use_template(template_id));

alter table public.tasks enable row level security;
create policy tasks_own on public.tasks
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()) and auth.owns_note(note_id));

alter table public.calendar_connections enable row level security;
create policy calendar_connections_own on public.calendar_connections
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.task_management_connections enable row level security;
create policy task_management_connections_own on public.task_management_connections
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.calendar_events enable row level security;
create policy calendar_events_of_own_connection on public.calendar_events for select
  using (auth.owns_calendar_connection(calendar_connection_id));

alter table public.note_calendar_events enable row level security;
create policy note_calendar_events_own on public.note_calendar_events
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.owns_note(note_id) and auth.can_see_calendar_event(calendar_event_id));

alter table public.note_shares enable row level security;
create policy note_shares_own on public.note_shares for select
  using (owner_id = (select auth.uid()));
create policy note_shares_invited on public.note_shares for select
  using (auth.is_invited(invited_emails));

alter table public.speaker_profiles enable row level security;
create policy speaker_profiles_own on public.speaker_profiles
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter table public.note_speakers enable row level security;
create policy note_speakers_own on public.note_speakers
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()) and auth.owns_note(note_id));

alter table public.llm_models enable row level security;
create policy llm_models_readable on public.llm_models for select using (true);

alter table public.chats enable row level security;
create policy chats_own on public.chats
  using (user_id = (select auth.uid()))
  with check (user_id = (select auth.uid()) and auth.can_read_note(note_id) and auth.can_read_notes(note_ids)
    and (label_id is null or auth.owns_label(label_id)));

alter table public.chat_messages enable row level security;
create policy chat_messages_own on public.chat_messages
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

-- API keys for the public API: the full key is answered once by
-- create_api_key and kept only as its SHA-256 digest (which cannot be used
-- as the key), with its first characters and last four for recognising it. Owners read their keys and
-- revoke them; a revoked key is never changed again.
create table public.api_keys (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 80),
  key_prefix text not null,
  last_four text not null,
  key_digest text not null unique,
  created_at timestamptz not null default now(),
  last_used_at timestamptz,
  revoked_at timestamptz
);
grant select on public.api_keys to authenticated;
grant update (revoked_at) on public.api_keys to authenticated;

alter table public.api_keys enable row level security;
create policy api_keys_own on public.api_keys for select
  using (user_id = (select auth.uid()));
create policy api_keys_revoke on public.api_keys for update
  using (user_id = (select auth.uid()) and revoked_at is null)
  with check (user_id = (select auth.uid()) and revoked_at is not null);

-- The caller's new key; the user comes from the session, never from an
-- argument. At most 25 active keys per user (53400 beyond).
create function public.create_api_key(p_name text)
  returns table (id uuid, name text, key text, prefix text, last_four text, created_at timestamptz)
  language plpgsql volatile security definer set search_path = '' as $$
declare
  caller uuid := auth.uid();
  trimmed text := btrim(coalesce(p_name, ''));
  secret text;
  row_id uuid;
  row_created timestamptz;
begin
  if caller is null then
    raise exception 'A signed-in user is required' using errcode = '42501';
  end if;
  if char_length(trimmed) not between 1 and 80 then
    raise exception 'The name must be 1 to 80 characters' using errcode = '22023';
  end if;
  perform pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('api_keys:' || caller::text));
  if (select count(*) from public.api_keys k where k.user_id = caller and k.revoked_at is null) >= 25 then
    raise exception 'At most 25 active API keys' using errcode = '53400';
  end if;
  -- 244 random bits from two version-4 identifiers.
  secret := 'nemba_sk_live_' || replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '');
  insert into public.api_keys as k (user_id, name, key_prefix, last_four, key_digest)
    values (caller, trimmed, left(secret, 18), right(secret, 4), encode(sha256(convert_to(secret, 'UTF8')), 'hex'))
    returning k.id, k.created_at into row_id, row_created;
  return query select row_id, trimmed, secret, left(secret, 18), right(secret, 4), row_created;
end
$$;
revoke execute on function public.create_api_key(text) from public;
grant execute on function public.create_api_key(text) to authenticated;

-- The one webhook endpoint per user. Only its owner reaches its signing
-- secret; has_secret tells a screen whether one is set without reading it.
create table public.webhook_endpoints (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() unique references auth.users (id) on delete cascade,
  url text not null check (url ~* '^https://[^/?#@:[:space:]]+(:[0-9]+)?([/?#]|$)'),
  secret text,
  has_secret boolean generated always as (secret is not null) stored,
  events text[] not null default '{note.created,note.ready,note.failed}'
    check (cardinality(events) > 0 and events <@ '{note.created,note.ready,note.failed}'::text[]),
  enabled boolean not null default true,
  created_at timestamptz not null default now(),
  last_delivery_at timestamptz,
  last_delivery_status text
);
grant select on public.webhook_endpoints to authenticated;
grant insert (user_id, url, secret, events, enabled), update (url, secret, events, enabled), delete on public.webhook_endpoints to authenticated;

alter table public.webhook_endpoints enable row level security;
create policy webhook_endpoints_own on public.webhook_endpoints
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

-- The built-in summary templates every user shares. A reset of the test
-- surface empties the tables and puts them back.
create schema builtin;
create function builtin.insert_templates() returns void language sql as $$
  insert into public.summary_templates (id, user_id, name, category, context, sections, created_at) values
    ('00000000-0000-4000-8000-000000000001', null, 'Adaptive Summary', 'general', null, '[]', '2025-01-01T00:00:01Z'),
    ('00000000-0000-4000-8000-000000000002', null, 'Meeting Notes', 'meeting', null,
     '[{"title": "Summary", "description": "What the meeting was about and where it ended"}, {"title": "Decisions", "description": "What was decided, and by whom"}, {"title": "Action Items", "description": "Who does what, and by when"}]',
     '2025-01-01T00:00:02Z'),
    ('00000000-0000-4000-8000-000000000003', null, 'One-on-One', 'leadership', 'A regular conversation between a manager and a report',
     '[{"title": "Updates", "description": "Progress since the last conversation"}, {"title": "Concerns", "description": "Blockers, worries and requests"}, {"title": "Next Steps", "description": "What each side will do before the next one"}]',
     '2025-01-01T00:00:03Z'),
    ('00000000-0000-4000-8000-000000000004', null, 'Sales Call', 'sales', null,
     '[{"title": "Needs", "description": "The prospect''s situation and what they are looking for"}, {"title": "Objections", "description": "Concerns raised and how they were answered"}, {"title": "Next Steps", "description": "Agreed follow-ups and dates"}]',
     '2025-01-01T00:00:04Z')
  on conflict (id) do nothing
$$;
select builtin.insert_templates();

-- The model catalogue, put back by a reset like the templates. "auto" (the
-- backend chooses) is the client's own entry, never a row.
create function builtin.insert_models() returns void language sql as $$
  insert into public.llm_models (id, label, provider, use_cases, description, enabled, sort_order) values
    ('nemba-swift', 'Swift', 'Local', '{chat,summary}', 'Quick answers for everyday questions.', true, 10),
    ('nemba-thorough', 'Thorough', 'Local', '{chat,summary}', 'Slower, more careful answers.', true, 20),
    ('nemba-scribe', 'Scribe', 'Local', '{summary}', 'Written for meeting summaries.', true, 30),
    ('nemba-retired', 'Retired', 'Local', '{chat}', 'No longer offered.', false, 40)
  on conflict (id) do nothing
$$;
select builtin.insert_models();

-- Storage: buckets of objects, and resumable uploads that become objects once
-- their last byte arrived. The bytes are files in the data folder. A user's objects live under a folder named by the
-- user's id.
create schema storage;
grant usage on schema storage to anon, authenticated;

create table storage.buckets (
  id text primary key,
  public boolean not null default false
);
insert into storage.buckets (id) values ('audio'), ('marker-images'), ('feedback-screenshots'), ('icons');

create table storage.objects (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid not null default auth.uid() references auth.users (id) on delete cascade,
  -- The file in the data folder that holds the object's bytes.
  file_id uuid not null unique,
  content_type text not null default 'application/octet-stream',
  cache_control text,
  size bigint not null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (bucket_id, name)
);

create table storage.uploads (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid not null default auth.uid() references auth.users (id) on delete cascade,
  upload_length bigint not null,
  upload_offset bigint not null default 0,
  content_type text not null,
  cache_control text,
  upsert boolean not null default false,
  finished boolean not null default false,
  created_at timestamptz not null default now()
);

grant select on storage.buckets to anon, authenticated;
grant select, insert, update, delete on storage.objects, storage.uploads to authenticated;

create function storage.in_own_folder(name text) returns boolean language sql stable as $$
  select split_part(name, '/', 1) = auth.uid()::text
$$;
grant execute on function storage.in_own_folder(text) to anon, authenticated;

alter table storage.objects enable row level security;
create policy objects_own on storage.objects
  using (owner = (select auth.uid())) with check (owner = (select auth.uid()) and storage.in_own_folder(name));

alter table storage.uploads enable row level security;
create policy uploads_own on storage.uploads
  using (owner = (select auth.uid())) with check (owner = (select auth.uid()) and storage.in_own_folder(name));
