on mouseUp
  close window "satchel"
end
