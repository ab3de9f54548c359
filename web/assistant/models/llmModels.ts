// The catalogue of language models the user may choose from ("llm_models"),
// read once per five minutes for the whole page. It never fails: a failed
// read returns what the cache held.
import { getBackendClient } from "../../shell/backendClient";

export interface LlmModel {
  id: string;
  label: string;
  provider: string;
  use_cases: string[];
  description: string;
}

/** The pseudo-model with which the backend chooses the model itself. */
export const autoModelId = "auto";

export function autoModel(useCase: string): LlmModel {
  return {
    id: autoModelId,
    label: "Auto",
    provider: "",
    use_cases: [useCase],
    description: "We choose the best model for the task.",
  };
}

const CACHE_LIFETIME_MS = 300_000;

let cache: { fetchedAt: number; models: LlmModel[] } | null = null;

interface ModelRow {
  id: string;
  label: string;
  provider: string;
  use_cases: string[] | null;
  description: string | null;
}

function forUseCase(models: LlmModel[], useCase?: string): LlmModel[] {
  return useCase === undefined ? models : models.filter((model) => model.use_cases.includes(useCase));
}

let inFlight: Promise<void> | null = null;

async function refresh(now: number): Promise<void> {
  const { data, error } = await getBackendClient()
    .from("llm_models")
    .select("id, label, provider, use_cases, description")
    .eq("enabled", true)
    .order("sort_order", { ascending: true });
  if (error) {
    console.error("[llm-models] failed to fetch:", error);
    return;
  }
  cache = {
    fetchedAt: now,
    models: ((data ?? []) as ModelRow[]).map((row) => ({
      id: row.id,
      label: row.label,
      provider: row.provider,
      use_cases: row.use_cases ?? [],
      description: row.description ?? "",
    })),
  };
}

export async function getLlmModels(useCase?: string): Promise<LlmModel[]> {
  const now = Date.now();
  if (!cache || now - cache.fetchedAt > CACHE_LIFETIME_MS) {
    // Pickers shown together share one request.
    inFlight ??= refresh(now)
      .catch((error: unknown) => console.error("[llm-models] failed to fetch:", error))
      .finally(() => {
        inFlight = null;
      });
    await inFlight;
  }
  return forUseCase(cache?.models ?? [], useCase);
}

/** The option a choice stands for among a use case's models: the listed one, else Auto (a model that left the catalogue). */
export function shownModel(models: LlmModel[], value: string | null | undefined, useCase: string): LlmModel {
  return models.find((model) => model.id === value) ?? autoModel(useCase);
}

/**
 * The model a request carries for a chosen or stored id: the one the picker
 * shows, so an id the catalogue no longer lists goes as Auto (no model). The
 * stored choice itself is left as it is.
 */
export async function effectiveModelId(value: string | null | undefined, useCase: string): Promise<string | undefined> {
  if (!value || value === autoModelId) return undefined;
  const id = shownModel(await getLlmModels(useCase), value, useCase).id;
  return id === autoModelId ? undefined : id;
}

/** Forgets the cache (tests start each case from an empty page). */
export function clearLlmModelsCache() {
  cache = null;
  inFlight = null;
}
