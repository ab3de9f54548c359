// The task integrations' public face: the task apps' service.

export { taskAppService } from "./taskAppService";
