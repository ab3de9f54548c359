// The button and dialog with which the user picks a language model for one
// use case. A choice that left the catalogue shows as "Auto" but is kept until
// the user picks another.
import "./modelPicker.css";
import { useQuery } from "@tanstack/react-query";
import { Check, ChevronDown, Sparkles } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { autoModel, autoModelId, catalogueQuery, forUseCase, type LlmModel, shownModel } from "./modelsApi";

export interface ModelPickerProps {
  value: string;
  onChange: (modelId: string) => void;
  useCase?: string;
  disabled?: boolean;
  compact?: boolean;
  className?: string;
}

function useModels(useCase: string): LlmModel[] {
  const { data } = useQuery(catalogueQuery());
  return useMemo(() => forUseCase(data ?? [], useCase), [data, useCase]);
}

function ModelDialog({
  options,
  value,
  onChoose,
  onClose,
}: {
  options: LlmModel[];
  value: string;
  onChoose: (id: string) => void;
  onClose: () => void;
}) {
  // The page behind stays still while the dialog is open.
  useEffect(() => {
    const overflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = overflow;
    };
  }, []);

  return (
    <Modal label="Choose model" onClose={onClose} className="model-dialog">
      <DialogHeader title="Choose Model" onClose={onClose} />
      {options.length === 0 ? (
        <p className="dialog-message">No models available</p>
      ) : (
        <ul className="model-options">
          {options.map((option) => (
            <li key={option.id}>
              <button
                type="button"
                className="model-option"
                aria-pressed={option.id === value}
                onClick={() => onChoose(option.id)}
              >
                <span className="model-option-text">
                  <span className="model-option-label">
                    {option.label}
                    {option.id !== autoModelId && option.provider && (
                      <span className="model-provider">{option.provider}</span>
                    )}
                  </span>
                  {option.description && <span className="model-option-description">{option.description}</span>}
                </span>
                {option.id === value && <Check size={16} aria-label="Chosen" />}
              </button>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}

export function ModelPicker({
  value,
  onChange,
  useCase = "chat",
  disabled = false,
  compact = false,
  className = "",
}: ModelPickerProps) {
  const [open, setOpen] = useState(false);
  const models = useModels(useCase);
  const options = [autoModel(useCase), ...models];
  const chosen = shownModel(models, value, useCase);
  const iconSize = compact ? 12 : 14;

  return (
    <div className={`model-picker ${compact ? "compact" : ""} ${className}`.trim()}>
      <button type="button" className="model-picker-button" disabled={disabled} onClick={() => setOpen(true)}>
        <Sparkles size={iconSize} />
        <span>{chosen.label}</span>
        <ChevronDown size={iconSize} />
      </button>
      {open && (
        <ModelDialog
          options={options}
          value={chosen.id}
          onClose={() => setOpen(false)}
          onChoose={(id) => {
            onChange(id);
            setOpen(false);
          }}
        />
      )}
    </div>
  );
}
