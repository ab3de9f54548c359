// A small router: routes are { methods, pattern, handler } with ":name"
// segments and an optional last "*name" segment that takes the rest of the
// path (slashes included); the first route whose pattern and method match
// handles the request.
export function createRouter(routes) {
  const compiled = routes.map((route) => {
    const names = [];
    const source = route.pattern
      .split("/")
      .map((segment) => {
        if (segment.startsWith("*")) {
          names.push(segment.slice(1));
          return "(.+)";
        }
        if (!segment.startsWith(":")) return segment.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
        names.push(segment.slice(1));
        return "([^/]+)";
      })
      .join("/");
    return { ...route, names, regex: new RegExp(`^${source}/?$`) };
  });

  return function match(method, pathname) {
    let pathMatched = false;
    for (const route of compiled) {
      const found = route.regex.exec(pathname);
      if (!found) continue;
      pathMatched = true;
      if (!route.methods.includes(method)) continue;
      const params = Object.fromEntries(route.names.map((name, i) => [name, found[i + 1]]));
      return { route, params };
    }
    return { route: null, pathMatched };
  };
}
