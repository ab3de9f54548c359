// The set-up most suites share: the suite's world started once; before each
// test a reset backend holding one user; after it, the test's browsers closed.
import { after, afterEach, before, beforeEach } from "node:test";
import { startSuite } from "./harness.mjs";

/**
 * Registers those hooks and answers the suite's handle (backend, appUrl,
 * open, …), filled once the world has started. `seeded` receives the user as
 * the backend created it (its id, and its session when `user.session` is set)
 * before each test; `build` is handed to `startSuite`.
 */
export function oneUserSuite(user, seeded, build = {}) {
  const suite = {};
  before(async () => Object.assign(suite, await startSuite(build)));
  after(async () => suite.stop?.());
  beforeEach(async () => {
    await suite.backend.reset();
    const [created] = (await suite.backend.seed({ users: [user] })).users;
    seeded(created);
  });
  afterEach(async () => suite.closeBrowsers());
  return suite;
}
