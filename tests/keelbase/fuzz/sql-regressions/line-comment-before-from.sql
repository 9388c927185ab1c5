select a,b from t where x = 'it''s' -- c
from