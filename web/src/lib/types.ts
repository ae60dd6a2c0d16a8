// Shapes of the engine's answers that the interface reads.

export interface Settings {
  workshopName: string; presetType: string; tagline: string; addressLine: string; phoneEmail: string;
  kraPin: string; paybillTill: string; defaultCommissionPct: number; vatRate: number;
  defaultServiceIntervalKm: number; receiptFooter: string; brandColor: string; logoDataURI: string;
  sign1Title: string; sign2Title: string; sign3Title: string;
}
export interface Kpis {
  workshopRevenueKES: number; releasedJobRevenueKES: number; releasedJobCount: number; washRevenueKES: number;
  washTicketCount: number; openJobsCount: number; openJobsValueKES: number; partsCount: number;
  lowStockPartsCount: number; partsCostValueKES: number; partsRetailValueKES: number; vehiclesCount: number;
  serviceDueCount: number; mechanicsCount: number; totalCommissionsKES: number; totalPartsCogsKES: number;
  totalVatKES: number; netWorkshopProfitKES: number;
}
export interface Milestone { code: string; title: string; desc: string; icon: string; unlocked: boolean }
export interface Part {
  id: number; sku: string; partName: string; category: string; buyingPriceKES: number; sellingPriceKES: number;
  stockQty: number; reorderLevel: number; usedQty: number; isLowStock: boolean;
}
export interface Mechanic {
  id: number; staffCode: string; fullName: string; role: string; phone: string; specialty: string;
  commissionPct: number; jobsCompleted: number; washesCompleted: number; totalRevenueKES: number; totalCommissionKES: number;
}
export interface Vehicle {
  id: number; plateNo: string; makeModel: string; vehicleClass: string; ownerName: string; ownerPhone: string;
  currentOdometerKm: number; nextServiceKm: number; remainingKm: number; isServiceDue: boolean; isOverdue: boolean;
  lastServiceDate: string; totalVisits: number; totalSpentKES: number; notes: string;
}
export interface JobCard {
  id: number; jobNo: string; plateNo: string; makeModel: string; vehicleClass: string; ownerName: string; ownerPhone: string;
  mileageKm: number; nextServiceKm: number; mechanicId: number; mechanicName: string; commissionPct: number;
  mechanicCommissionKES: number; partId: number; partSku: string; partName: string; partQty: number;
  partsTotalKES: number; laborFeeKES: number; vatAmountKES: number; totalKES: number; diagnosticNotes: string;
  status: string; paymentMode: string; paymentRef: string; isCompleted: boolean; createdAt: string; completedAt: string;
}
export interface WashTicket {
  id: number; ticketNo: string; plateNo: string; vehicleClass: string; packageName: string; attendantId: number;
  attendantName: string; commissionPct: number; commissionKES: number; priceKES: number; vatAmountKES: number;
  paymentMode: string; paymentRef: string; ownerPhone: string; notes: string; createdAt: string;
}
export interface Activity {
  id: number; docNo: string; date: string; kind: 'job' | 'wash'; plateNo: string; subtitle: string;
  technician: string; status: string; paymentMode: string; totalKES: number;
}
export interface WorkshopState {
  settings: Settings; kpis: Kpis;
  progress: { healthPct: number; statusLabel: string; milestones: Milestone[] };
  parts: Part[]; mechanics: Mechanic[]; vehicles: Vehicle[]; jobCards: JobCard[]; washTickets: WashTicket[];
  recentActivity: Activity[];
}

export interface JobDocs {
  id: number; jobNo: string; status: string; jobHTML: string; thermal80mm: string; whatsappText: string;
  plateNo?: string; ownerPhone?: string; totalKES?: number;
}
export interface WashDocs { id: number; ticketNo: string; ticketHTML: string; thermal80mm: string; priceKES?: number }

export type ActionName = 'canCreate' | 'canEdit' | 'canDelete' | 'canExport' | 'canPrint' | 'canViewFinancials' | 'canManageSettings' | 'canManageUsers';
export const ACTION_NAMES: ActionName[] = ['canCreate', 'canEdit', 'canDelete', 'canExport', 'canPrint', 'canViewFinancials', 'canManageSettings', 'canManageUsers'];
export type Actions = Partial<Record<ActionName, boolean>>;

export interface Role {
  id: string; name: string; description: string; isSystem: boolean; fullAccess: boolean;
  allowedViews: string[]; allowedSuiteTabs: string[]; actions: Actions;
}
export interface StaffUser {
  id: string; name: string; username: string; roleId: string; active?: boolean; useCustomPermissions?: boolean;
  allowedViews?: string[]; allowedSuiteTabs?: string[]; actions?: Actions; createdAt?: string; hasPin?: boolean;
  [k: string]: unknown;
}
export interface AuditEntry { ts: string; actor: string; event: string }
export interface AccessConfig {
  ok: true; enabled: boolean; requireLoginOnStart: boolean; autoLockMinutes: number; roles: Role[];
  users: StaffUser[]; currentUser: StaffUser | null; auditLog: AuditEntry[]; token?: string;
}

export const VEHICLE_CLASSES = ['Saloon', 'SUV', 'Truck', 'Boda', 'Van'];
export const JOB_STATUSES = ['Diagnosing', 'In Bay', 'Ready', 'Released'];
export const PAYMENT_MODES = ['Cash', 'M-Pesa', 'Card / Bank', 'Pending'];
export const PART_CATEGORIES = ['Filters', 'Brakes', 'Oil', 'Tyres', 'Electrical', 'Suspension', 'Wash Supplies', 'General'];
export const REPORTS = [
  { type: 'workshop_pnl', title: 'Workshop profit & loss' },
  { type: 'mechanics', title: 'Mechanic commissions' },
  { type: 'parts_stock', title: 'Parts valuation & reorder' },
  { type: 'service_due', title: 'Service due reminders' },
];
export const PRESETS = [
  { key: 'auto_garage', title: 'General garage', icon: 'fa-wrench' },
  { key: 'tyre_spares', title: 'Tyre & spares centre', icon: 'fa-circle' },
  { key: 'express_carwash', title: 'Express car wash', icon: 'fa-soap' },
];
