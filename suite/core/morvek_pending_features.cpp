// Entry points of features that are built separately (support tickets, team
// cloud sync, update check, scheduled backups). Until each lands they do
// nothing; each will handle its own errors when it does.
#include "suite/core/morvek_manager.h"

void TMorvekManager::SyncPendingTickets() {}
void TMorvekManager::CloudSyncPush(const std::string&, const std::string&) {}
void TMorvekManager::CheckForUpdates() {}
void TMorvekManager::RunScheduledBackupCheck() {}
