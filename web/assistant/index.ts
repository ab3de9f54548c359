// The assistant's public face: the model catalogue and picker, the chat stream
// client and its text helpers.

export { ChatContextPicker, type ChatContextPickerProps } from "./chat/ChatContextPicker";
export { ChatScreen } from "./chat/ChatScreen";
export { autoModelId, getLlmModels, type LlmModel } from "./models/llmModels";
export { ModelPicker, type ModelPickerProps } from "./models/ModelPicker";
export { escapeHtml, markdownToHtml } from "./stream/markdownToHtml";
export { StreamingMarkdown, type StreamingMarkdownProps } from "./stream/StreamingMarkdown";
export {
  type ChatMeta,
  isChatRefusal,
  type StreamChatHandlers,
  type StreamChatRequest,
  streamChat,
} from "./stream/streamChat";
export { useTypewriterText } from "./stream/useTypewriterText";
