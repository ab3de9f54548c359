// The action items' public face: the task list and detail sheet that the note
// page shows through its places.
export { TaskSlotsProvider } from "./TaskSlotsProvider";
