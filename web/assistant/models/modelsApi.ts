// The one module of the assistant's models that talks to the backend: the
// catalogue of language models the user may choose from ("llm_models"), kept
// in the server state's cache and read again once five minutes old. Its
// readers never fail: a failed read leaves what the cache held.
import { type QueryClient, queryOptions } from "@tanstack/react-query";
import { BackendError } from "../../common/server/result";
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

const modelKeys = {
  all: ["models"] as const,
  catalogue: () => [...modelKeys.all, "catalogue"] as const,
};

interface ModelRow {
  id: string;
  label: string;
  provider: string;
  use_cases: string[] | null;
  description: string | null;
}

export function forUseCase(models: readonly LlmModel[], useCase?: string): LlmModel[] {
  return useCase === undefined ? [...models] : models.filter((model) => model.use_cases.includes(useCase));
}

async function readCatalogue(): Promise<LlmModel[]> {
  const { data, error } = await getBackendClient()
    .from("llm_models")
    .select("id, label, provider, use_cases, description")
    .eq("enabled", true)
    .order("sort_order", { ascending: true });
  if (error) {
    console.error("[llm-models] failed to fetch:", error);
    throw new BackendError(error);
  }
  return ((data ?? []) as ModelRow[]).map((row) => ({
    id: row.id,
    label: row.label,
    provider: row.provider,
    use_cases: row.use_cases ?? [],
    description: row.description ?? "",
  }));
}

/** The whole catalogue; pickers shown together share one read. */
export const catalogueQuery = () =>
  queryOptions({ queryKey: modelKeys.catalogue(), queryFn: readCatalogue, staleTime: CACHE_LIFETIME_MS });

/**
 * The use case's models (every model without one): read when older than five minutes, else what the cache holds.
 * @internal
 */
export async function getLlmModels(client: QueryClient, useCase?: string): Promise<LlmModel[]> {
  const models = await client
    .fetchQuery(catalogueQuery())
    .catch(() => client.getQueryData<LlmModel[]>(modelKeys.catalogue()) ?? []);
  return forUseCase(models, useCase);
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
export async function effectiveModelId(
  client: QueryClient,
  value: string | null | undefined,
  useCase: string,
): Promise<string | undefined> {
  if (!value || value === autoModelId) return undefined;
  const id = shownModel(await getLlmModels(client, useCase), value, useCase).id;
  return id === autoModelId ? undefined : id;
}
