// A button that shows only an icon. Its one label is both what a screen
// reader says and the tooltip, so neither can be left out or drift apart.
import type { ComponentProps } from "react";

export interface IconButtonProps extends Omit<ComponentProps<"button">, "aria-label" | "title"> {
  label: string;
}

export function IconButton({ label, type = "button", ...rest }: IconButtonProps) {
  return <button type={type} aria-label={label} title={label} {...rest} />;
}
