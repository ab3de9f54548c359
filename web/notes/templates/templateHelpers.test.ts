import { Code, FileText, Sparkles } from "lucide-react";
import { describe, expect, it } from "vitest";
import { templateIcon } from "./templateCategories";
import {
  describeTemplate,
  filterTemplates,
  nextDefault,
  orderTemplates,
  parseTemplateSections,
  presentCategories,
  sectionsToStore,
  splitTemplates,
  toggleCategory,
  toggleStarred,
} from "./templateHelpers";
import type { SummaryTemplate } from "./types";

const ME = "user-1";
const template = (id: string, extra: Partial<SummaryTemplate> = {}): SummaryTemplate => ({
  id,
  user_id: null,
  name: id,
  category: "general",
  context: null,
  sections: [],
  created_at: "2026-01-01T00:00:00Z",
  ...extra,
});

describe("parseTemplateSections", () => {
  it.each([
    [null, []],
    [undefined, []],
    ["", []],
    [[{ title: "A", description: "a" }], [{ title: "A", description: "a" }]],
    ['[{"title":"B","description":"b"}]', [{ title: "B", description: "b" }]],
    ["not json", []],
    ['{"title":"an object"}', []],
    [42, []],
  ])("%j", (value, sections) => {
    expect(parseTemplateSections(value)).toEqual(sections);
  });
});

describe("describeTemplate", () => {
  it.each([
    [{ sections: [{ title: "Agenda", description: "" }], context: null }, "1 section: Agenda"],
    [{ sections: '[{"title":"Goals"},{"title":"Risks"}]', context: "ignored" }, "2 sections: Goals, Risks"],
    [{ sections: [], context: "Weekly sync" }, "Weekly sync"],
    [{ sections: null, context: null }, "Adaptive summary"],
  ])("%j gives %j", (t, text) => {
    expect(describeTemplate(t)).toBe(text);
  });
});

describe("templateIcon", () => {
  it.each([
    [{ name: "Adaptive Summary", category: "it_engineering" }, Sparkles],
    [{ name: "Standup", category: "it_engineering" }, Code],
    [{ name: "Odd", category: "astrology" }, FileText],
  ])("%j", (t, icon) => {
    expect(templateIcon(t)).toBe(icon);
  });
});

describe("splitting, ordering and filtering", () => {
  const builtIn = template("built-in");
  const starredBuiltIn = template("starred-built-in");
  const mine = template("mine", { user_id: ME });
  const myStarred = template("my-starred", { user_id: ME });
  const myDefault = template("my-default", { user_id: ME });
  const all = [builtIn, starredBuiltIn, mine, myStarred, myDefault];
  const prefs = { defaultTemplateId: "my-default", starredIds: ["starred-built-in", "my-starred"] };

  it("puts built-in templates only under Recommended, and own starred or default ones under both", () => {
    const { recommended, mine: own } = splitTemplates(all, ME, prefs);
    expect(recommended.map((t) => t.id)).toEqual(["built-in", "starred-built-in", "my-starred", "my-default"]);
    expect(own.map((t) => t.id)).toEqual(["mine", "my-starred", "my-default"]);
  });

  it("orders the default first, then the starred, each group in loading order", () => {
    expect(orderTemplates(all, prefs).map((t) => t.id)).toEqual([
      "my-default",
      "starred-built-in",
      "my-starred",
      "built-in",
      "mine",
    ]);
  });

  const engineering = template("eng", { name: "Standup", category: "it_engineering" });
  const interview = template("int", { name: "Screening", category: "interview", context: "Hiring loop" });
  const meeting = template("meet", { name: "One on one", category: "meeting" });
  const pool = [meeting, engineering, interview];

  it.each([
    ["all", "", ["meet", "eng", "int"]],
    ["all", "engineering", ["eng"]],
    ["all", "HIRING", ["int"]],
    ["all", "   ", ["meet", "eng", "int"]],
    ["all", " one", ["meet"]],
    ["interview", "", ["int"]],
    ["interview", "standup", []],
  ])("category %j and search %j keep %j", (category, search, ids) => {
    expect(filterTemplates(pool, category, search).map((t) => t.id)).toEqual(ids);
  });

  it("offers only the categories the templates have, in the table's order, and toggles back to all", () => {
    expect(presentCategories(pool).map((c) => c.key)).toEqual(["interview", "meeting", "it_engineering"]);
    expect(toggleCategory("all", "meeting")).toBe("meeting");
    expect(toggleCategory("meeting", "meeting")).toBe("all");
  });
});

describe("preferences and saving", () => {
  it("stars and unstars, and clears the default when it is chosen again", () => {
    expect(toggleStarred(["a"], "b")).toEqual(["a", "b"]);
    expect(toggleStarred(toggleStarred(["a"], "b"), "b")).toEqual(["a"]);
    expect(nextDefault(null, "a")).toBe("a");
    expect(nextDefault("a", "b")).toBe("b");
    expect(nextDefault("a", "a")).toBeNull();
  });

  it("stores only sections with a title, as typed", () => {
    expect(
      sectionsToStore([
        { title: "  ", description: "x" },
        { title: " Goals ", description: " why " },
      ]),
    ).toEqual([{ title: " Goals ", description: " why " }]);
    expect(sectionsToStore([{ title: "", description: "" }])).toEqual([]);
  });
});
