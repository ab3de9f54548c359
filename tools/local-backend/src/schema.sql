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
