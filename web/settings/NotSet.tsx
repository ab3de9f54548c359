// What a row shows for a name that was never given.
export const NotSet = () => <em className="settings-not-set">Not set</em>;
