/** A priority name holds "priorit" in any mix of upper and lower case. */
export function isPriorityName(name: string): boolean {
  return name.toLowerCase().includes('priorit');
}

/** The first visible character of a service's name, upper-cased; empty for a blank name. */
export function badgeLetter(name: string): string {
  const first = Array.from(name.trim())[0];
  return first === undefined ? '' : first.toLocaleUpperCase('pt-BR');
}
