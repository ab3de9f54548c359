// A button that shows only icons is an IconButton (common/ui/IconButton), so
// that its one label names it for a screen reader and gives its tooltip.
// An icon: a component drawn with a size and nothing inside (<X size={14} />).
const isIcon = (child) =>
  child.type === "JSXElement" &&
  child.openingElement.selfClosing &&
  child.openingElement.name.type === "JSXIdentifier" &&
  /^[A-Z]/.test(child.openingElement.name.name) &&
  child.openingElement.attributes.some((attribute) => attribute.name?.name === "size");

const isBlank = (child) => child.type === "JSXText" && child.value.trim() === "";

export const iconButtons = {
  meta: {
    type: "problem",
    docs: { description: "icon-only buttons through IconButton" },
    schema: [],
    messages: { bare: "A button that shows only an icon is an IconButton: its label gives its name and its tooltip" },
  },
  create(context) {
    return {
      JSXElement(node) {
        const { name } = node.openingElement;
        if (name.type !== "JSXIdentifier" || name.name !== "button") return;
        const shown = node.children.filter((child) => !isBlank(child));
        if (shown.length > 0 && shown.every(isIcon)) context.report({ node: node.openingElement, messageId: "bare" });
      },
    };
  },
};
