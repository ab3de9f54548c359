-- Schema of the local backend. Tables live in "public" and are reached over
-- the REST interface as the caller's role ("anon" or "authenticated"); row
-- rules are Postgres row-level security policies on auth.uid().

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
  using (user_id = auth.uid()) with check (user_id = auth.uid());

alter table public.support_tickets enable row level security;
create policy support_tickets_own on public.support_tickets
  using (user_id = auth.uid());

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

grant select, insert, update, delete on public.audio_files, public.notes, public.recording_markers to authenticated;

alter table public.audio_files enable row level security;
create policy audio_files_own on public.audio_files
  using (user_id = auth.uid()) with check (user_id = auth.uid());

-- A row may refer only to the caller's own rows: a reference to another
-- user's row is refused (and so never tells whether that row exists). These
-- look past the row rules of the table they read, so that a policy on notes
-- can ask about notes.
create function auth.owns_note(note_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select note_id is null or exists (select 1 from public.notes n where n.id = note_id and n.user_id = auth.uid())
$$;
create function auth.owns_audio_file(audio_file_id uuid) returns boolean language sql stable security definer set search_path = '' as $$
  select audio_file_id is null or exists (select 1 from public.audio_files f where f.id = audio_file_id and f.user_id = auth.uid())
$$;
grant execute on function auth.owns_note(uuid), auth.owns_audio_file(uuid) to authenticated;

alter table public.notes enable row level security;
create policy notes_own on public.notes
  using (user_id = auth.uid())
  with check (user_id = auth.uid() and auth.owns_audio_file(audio_file_id) and auth.owns_note(source_note_id));

alter table public.recording_markers enable row level security;
create policy recording_markers_own on public.recording_markers
  using (user_id = auth.uid())
  with check (user_id = auth.uid() and auth.owns_note(note_id));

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
  using (owner = auth.uid()) with check (owner = auth.uid() and storage.in_own_folder(name));

alter table storage.uploads enable row level security;
create policy uploads_own on storage.uploads
  using (owner = auth.uid()) with check (owner = auth.uid() and storage.in_own_folder(name));
