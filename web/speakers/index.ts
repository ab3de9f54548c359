// Speaker profiles: the voices the backend learned, and which one is the user.
export { SpeakerProfilesScreen } from "./SpeakerProfilesScreen";
export { type SpeakerProfile, speakerProfilesService } from "./speakerProfiles";
