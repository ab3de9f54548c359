// The action items' screens: the Actions screen, and the task list and
// detail sheet that the note page shows through its places.
export { ActionsScreen } from "./ActionsScreen";
export { TaskSlotsProvider } from "./TaskSlotsProvider";
