import { apiPost } from '../lib/api';
import { formatPct } from '../lib/format';
import { mechanicRequest, numberProblem, toForm } from '../lib/forms';
import { may } from '../lib/access';
import { reload, useApp } from '../store';
import { Btn, Card, Empty, Field, Icon, Money, Notice, Select, useAction, useForm } from '../ui';

const KEYS = ['id', 'staffCode', 'fullName', 'role', 'phone', 'specialty', 'commissionPct'];
const ROLES = ['Mechanic', 'Wash Attendant', 'Electrician', 'Service Advisor', 'Tyre Technician', 'Panel Beater'];
const empty = () => ({ ...toForm(null, KEYS), role: 'Mechanic' });

export function Staff() {
  const app = useApp();
  const d = app.data!;
  const { form, set, setForm } = useForm<Record<string, string>>(empty());
  const act = useAction();
  const canWrite = may(app.access, app.user, 'canCreate') || may(app.access, app.user, 'canEdit');
  const fin = may(app.access, app.user, 'canViewFinancials');
  const roles = ROLES.includes(form.role) || !form.role ? ROLES : [...ROLES, form.role];

  async function submit(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { commissionPct: 'Commission (%)' });
    if (bad) return act.setMsg({ kind: 'error', text: bad });
    const r = await act.run('Saving the staff member', () => apiPost<{ id: number }>('/api/mechanic', mechanicRequest(form)), () => `${form.fullName.trim()} saved.`);
    if (r && r.ok) {
      setForm(empty());
      await reload();
    }
  }

  return (
    <div class="stack">
      <h1 class="page-title"><Icon name="fa-users" /> Staff</h1>
      <Card title="Mechanics and wash attendants" icon="fa-id-badge">
        {d.mechanics.length === 0 ? <Empty>No staff yet. Add mechanics and wash attendants below.</Empty> : (
          <div class="table-wrap">
            <table class="table" data-testid="staff-table">
              <thead><tr><th scope="col">Code</th><th scope="col">Name</th><th scope="col">Role</th><th scope="col">Phone</th><th scope="col" class="num">Commission</th><th scope="col" class="num">Jobs</th><th scope="col" class="num">Washes</th>{fin ? <><th scope="col" class="num">Revenue</th><th scope="col" class="num">Earned</th></> : null}{canWrite ? <th scope="col"><span class="sr">Edit</span></th> : null}</tr></thead>
              <tbody>
                {d.mechanics.map((m) => (
                  <tr>
                    <td>{m.staffCode}</td><td>{m.fullName}{m.specialty ? <small class="block">{m.specialty}</small> : null}</td><td>{m.role}</td><td>{m.phone}</td>
                    <td class="num">{formatPct(m.commissionPct)}</td><td class="num">{m.jobsCompleted}</td><td class="num">{m.washesCompleted}</td>
                    {fin ? <><td class="num"><Money v={m.totalRevenueKES} /></td><td class="num"><Money v={m.totalCommissionKES} /></td></> : null}
                    {canWrite ? <td class="actions"><button class="icon-btn" type="button" aria-label={`Edit ${m.fullName}`} title="Edit" onClick={() => { setForm(toForm(m as any, KEYS)); document.getElementById('staff-form')?.scrollIntoView({ behavior: 'smooth' }); }}><Icon name="fa-pen" /></button></td> : null}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </Card>
      {canWrite ? (
        <Card title={form.id ? `Edit ${form.fullName || 'staff member'}` : 'Add a staff member'} icon="fa-user">
          <form id="staff-form" onSubmit={submit} aria-label="Add or edit a staff member">
            <div class="grid">
              <Field label="Full name" value={form.fullName} onValue={set('fullName')} required name="fullName" />
              <Select label="Role" value={form.role} onValue={set('role')} options={roles} name="role" />
              <Field label="Phone" type="tel" inputMode="tel" value={form.phone} onValue={set('phone')} name="phone" />
              <Field label="Specialty" value={form.specialty} onValue={set('specialty')} name="specialty" />
              <Field label="Commission (%)" inputMode="decimal" value={form.commissionPct} onValue={set('commissionPct')} hint={`Blank: the default ${formatPct(d.settings.defaultCommissionPct)}`} name="commissionPct" />
              <Field label="Staff code" value={form.staffCode} onValue={set('staffCode')} hint="Blank: generated" name="staffCode" />
            </div>
            <div class="form-actions">
              <Btn type="submit" busy={act.busy} icon="fa-floppy-disk">{form.id ? 'Update' : 'Add staff member'}</Btn>
              {form.id ? <Btn type="button" kind="secondary" onClick={() => setForm(empty())}>Cancel edit</Btn> : null}
              <Notice msg={act.msg} />
            </div>
          </form>
        </Card>
      ) : null}
    </div>
  );
}
