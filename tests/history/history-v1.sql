-- A history as the first layout kept it: times as ISO 8601 text in UTC, no session keys,
-- no application identifiers, and decisions not tied to their sessions.
CREATE TABLE sessions(
    id INTEGER PRIMARY KEY,
    started TEXT NOT NULL,
    ended TEXT NOT NULL,
    goal TEXT NOT NULL,
    primary_app TEXT NOT NULL,
    planned_minutes INTEGER,
    focused_seconds INTEGER NOT NULL,
    alerts INTEGER NOT NULL,
    outcome TEXT NOT NULL,
    recap TEXT);
CREATE TABLE decisions(
    id INTEGER PRIMARY KEY,
    decided TEXT NOT NULL,
    subject TEXT NOT NULL,
    reason TEXT NOT NULL,
    verdict TEXT NOT NULL,
    judge TEXT NOT NULL);
INSERT INTO sessions VALUES(1, '2024-03-04T08:00:00.000Z', '2024-03-04T08:25:00.000Z', 'Kapitel 3 schreiben',
    'Writer', 25, 1500, 1, 'completed', 'Solid sprint. Next: the outline.');
INSERT INTO sessions VALUES(2, '2024-03-04T13:10:00.000Z', '2024-03-04T13:52:30.000Z', '第三章を書く', 'Writer',
    NULL, 2550, 0, 'stopped', NULL);
INSERT INTO decisions VALUES(1, '2024-03-04T08:05:12.000Z', 'Firefox', 'check the style guide', 'approved',
    'Claude CLI');
INSERT INTO decisions VALUES(2, '2024-03-04T13:20:00.000Z', 'https://www.youtube.com/watch?v=x', '', 'blocked',
    'Blocked domains');
-- Between the two sessions: a late verdict that belongs to neither.
INSERT INTO decisions VALUES(3, '2024-03-04T10:00:00.000Z', 'Slack', 'reply to Ana', 'denied', 'Local Rules');
PRAGMA user_version = 1;
