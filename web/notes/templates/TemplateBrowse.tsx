// Search, category row and the two tabs over a list of templates, as the
// Templates screen and the template picker show them.
import { useMemo, useState } from "react";
import { SearchField } from "../../common/ui/SearchField";
import { ALL_CATEGORIES, filterTemplates, presentCategories, splitTemplates, toggleCategory } from "./templateHelpers";
import type { SummaryTemplate, TemplatePrefs } from "./types";

export type TemplateTab = "recommended" | "mine";

export function useTemplateBrowse(templates: readonly SummaryTemplate[], userId: string | null, prefs: TemplatePrefs) {
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const [tab, setTab] = useState<TemplateTab>("recommended");
  const categories = useMemo(() => presentCategories(templates), [templates]);
  const { recommended, mine } = useMemo(
    () => splitTemplates(filterTemplates(templates, category, search), userId, prefs),
    [templates, category, search, userId, prefs],
  );
  return {
    search,
    setSearch,
    category,
    chooseCategory: (key: string) => setCategory((active) => toggleCategory(active, key)),
    tab,
    setTab,
    categories,
    recommended,
    mine,
    shown: tab === "recommended" ? recommended : mine,
    filtering: search.trim() !== "" || category !== ALL_CATEGORIES,
  };
}

type Browse = ReturnType<typeof useTemplateBrowse>;

export function TemplateFilters({ browse, autoFocus = false }: { browse: Browse; autoFocus?: boolean }) {
  return (
    <div className="template-filters">
      <SearchField
        className="template-search"
        label="Search templates"
        placeholder="Search templates..."
        value={browse.search}
        autoFocus={autoFocus}
        onChange={browse.setSearch}
      />
      <div className="chip-row" role="group" aria-label="Categories">
        <button
          type="button"
          className={`chip${browse.category === ALL_CATEGORIES ? " active" : ""}`}
          onClick={() => browse.chooseCategory(ALL_CATEGORIES)}
        >
          All
        </button>
        {browse.categories.map((c) => (
          <button
            type="button"
            key={c.key}
            className={`chip${browse.category === c.key ? " active" : ""}`}
            onClick={() => browse.chooseCategory(c.key)}
          >
            {c.label}
          </button>
        ))}
      </div>
      <div className="tabs" role="tablist">
        {(
          [
            ["recommended", "Recommended", browse.recommended.length],
            ["mine", "My Templates", browse.mine.length],
          ] as const
        ).map(([key, label, count]) => (
          <button
            type="button"
            role="tab"
            key={key}
            aria-selected={browse.tab === key}
            className={`tab${browse.tab === key ? " active" : ""}`}
            onClick={() => browse.setTab(key)}
          >
            {label}
            <span className="tab-count">{count}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
