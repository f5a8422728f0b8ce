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
