// Speaker profiles: the voices the backend learned, and which one is the user.
export { SpeakerProfilesScreen } from "./SpeakerProfilesScreen";
export { speakerProfilesService, type SpeakerProfile } from "./speakerProfiles";
