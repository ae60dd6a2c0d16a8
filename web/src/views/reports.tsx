import { useEffect, useState } from 'preact/hooks';
import { apiGet, apiPost, query } from '../lib/api';
import { REPORTS } from '../lib/types';
import { may } from '../lib/access';
import { useApp } from '../store';
import { Btn, Card, DocFrame, Icon, Notice, useAction } from '../ui';

export function Reports() {
  const app = useApp();
  const [type, setType] = useState(REPORTS[0].type);
  const [html, setHtml] = useState('');
  const load = useAction();
  const exp = useAction();
  const [dir, setDir] = useState('');

  async function preview(t: string) {
    setType(t);
    setHtml('');
    const r = await load.run('Preparing the report', () => apiGet<{ type: string; html: string }>('/api/report-preview' + query({ type: t })));
    if (r && r.ok) setHtml(r.data.html);
  }
  useEffect(() => { preview(type); }, []);

  async function exportAll() {
    const r = await exp.run('Exporting all reports and the ledger', () => apiPost<{ exportDir: string }>('/api/export-reports', {}), (a) => `Four reports and the CSV ledger were saved in ${a.exportDir}`);
    if (r && r.ok) setDir(r.data.exportDir);
  }

  const title = REPORTS.find((r) => r.type === type)?.title || type;
  return (
    <div class="stack">
      <div class="page-head">
        <h1 class="page-title"><Icon name="fa-chart-line" /> Reports</h1>
        {may(app.access, app.user, 'canExport') || may(app.access, app.user, 'canManageSettings') ? (
          <Btn icon="fa-file-export" busy={exp.busy} onClick={exportAll}>Export all</Btn>
        ) : null}
      </div>
      <Notice msg={exp.msg} />
      {dir ? <p class="export-dir" data-testid="export-dir"><Icon name="fa-folder-open" /> <code>{dir}</code></p> : null}
      <div class="tabs wrap" role="tablist" aria-label="Reports">
        {REPORTS.map((r) => (
          <button role="tab" aria-selected={type === r.type} class={type === r.type ? 'on' : ''} onClick={() => preview(r.type)}>{r.title}</button>
        ))}
      </div>
      <Card>
        <Notice msg={load.msg} />
        {!html && load.msg?.kind === 'error' ? <Btn icon="fa-rotate" onClick={() => preview(type)}>Try again</Btn> : null}
        {html ? <DocFrame html={html} title={title} label="Print report" /> : null}
      </Card>
    </div>
  );
}
