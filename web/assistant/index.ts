// The assistant's public face: the model picker, the chat stream client and
// its text helpers.

export { ModelPicker } from "./models/ModelPicker";
export { escapeHtml, markdownToHtml } from "./stream/markdownToHtml";
export { isChatRefusal, streamChat } from "./stream/streamChat";
