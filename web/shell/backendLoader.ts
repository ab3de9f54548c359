// The backend client for the parts of the page that are drawn before the
// client's library has to be there (the sign-in screen, the session
// provider; the theme provider fetches the settings store the same way): the
// library's code is fetched on the first call, and every later call shares it.
export const loadBackend = () => import("./backendClient");
