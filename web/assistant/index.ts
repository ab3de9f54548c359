// The assistant's public face: the model catalogue and picker, the chat stream
// client and its text helpers.
export { autoModelId, getLlmModels, type LlmModel } from "./models/llmModels";
export { ModelPicker, type ModelPickerProps } from "./models/ModelPicker";
export { isChatRefusal, streamChat, type ChatMeta, type StreamChatHandlers, type StreamChatRequest } from "./stream/streamChat";
export { escapeHtml, markdownToHtml } from "./stream/markdownToHtml";
export { useTypewriterText } from "./stream/useTypewriterText";
export { StreamingMarkdown, type StreamingMarkdownProps } from "./stream/StreamingMarkdown";
export { ChatScreen } from "./chat/ChatScreen";
export { ChatContextPicker, type ChatContextPickerProps } from "./chat/ChatContextPicker";
