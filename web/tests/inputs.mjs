// Large generated inputs for the browser tests and measurements.

// Returns an input of about `targetBytes` bytes: a chain of schemas
// {attribute_i, attribute_i+1} with the dependencies along it, and one
// dependency at the end that is lost (its right side is in no schema).
export function largeInput(targetBytes) {
  const lines = [];
  let size = 0;
  let n = 0;
  while (size < targetBytes / 2) {
    const line = `attribute_${n}, attribute_${n + 1}\n`;
    lines.push(line);
    size += line.length;
    n++;
  }
  lines.push('\n');
  for (let i = 0; i < n; i++) lines.push(`attribute_${i} -> attribute_${i + 1}\n`);
  lines.push('attribute_0 -> outside\n');
  return Buffer.from(lines.join(''));
}

// Returns an input whose verdict comes at once but whose list of lost
// dependencies takes long: a chain of `n` schemas and dependencies, and for
// every attribute of the chain a dependency on a name outside every schema,
// each lost, each with a Z that runs to the end of the chain.
export function slowLostList(n) {
  const lines = [];
  for (let i = 0; i < n; i++) lines.push(`c${i},c${i + 1}\n`);
  lines.push('\n');
  for (let i = 0; i < n; i++) lines.push(`c${i}->c${i + 1}\n`);
  for (let i = 0; i < n; i++) lines.push(`c${i}->out${i}\n`);
  return Buffer.from(lines.join(''));
}
