export function AccountSettingsDialog(_props: { id: string | null; onClose: () => void }) {
  return null;
}
